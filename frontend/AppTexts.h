#pragma once

#include <ProgramIdentity.h>

#include <string_view>

// Every text the window and the terminal show the user, besides the engine's
// (EngineTexts.h). UTF-8; the window takes them through QString::fromUtf8.

inline constexpr std::string_view kWindowTitle = kApplicationName;

// The start button through the run: start, pause, continue, and close once seeding.
inline constexpr std::string_view kStartButton = "開始";
inline constexpr std::string_view kPauseButton = "暫停";
inline constexpr std::string_view kContinueButton = "繼續";
inline constexpr std::string_view kCloseButton = "關閉";

inline constexpr std::string_view kSaveFolderButton = "存檔....";
inline constexpr std::string_view kSaveFolderDialogTitle = "選擇存檔目錄......";
inline constexpr std::string_view kYes = "是";
inline constexpr std::string_view kNo = "否";
// The same on Windows, with the access keys a Chinese Windows gives them.
inline constexpr std::string_view kYesWithKey = "是(&Y)";
inline constexpr std::string_view kNoWithKey = "否(&N)";

// What a screen reader calls the controls that have no caption of their own.
inline constexpr std::string_view kSavePathName = "存檔目錄";
inline constexpr std::string_view kStatusName = "狀態";
inline constexpr std::string_view kEngineLogName = "程式記錄";
inline constexpr std::string_view kAlertLogName = "事件記錄";

// The completion notification's button, for a user busy in another window.
inline constexpr std::string_view kOpenFolderAction = "打開下載目錄";

// What Windows shows for the window while it holds up the end of the user's
// session (log-off, shutdown) to save the download's progress.
inline constexpr std::string_view kSavingForSessionEnd = "正在儲存下載進度......";

// A copy started while the last one is still saving the download's progress
// waits for it; this says why it gave up when that took too long.
inline constexpr std::string_view kStillClosingNotice = "上一個下載程式還在儲存下載進度，請稍後再開啟。";

// Why the computer is kept from sleeping, as the desktop shows it.
inline constexpr std::string_view kAwakeReason = "正在下載遊戲安裝檔";

// The window's menu: the speed limits and the check of the installer.
inline constexpr std::string_view kUploadLimitMenu = "上傳速度限制";
inline constexpr std::string_view kDownloadLimitMenu = "下載速度限制";
inline constexpr std::string_view kNoLimitMenu = "不限制";
inline constexpr std::string_view kPayloadCheckMenu = "檢查檔案";

// How a storage error ends in the terminal, which has no buttons to retry with.
inline constexpr std::string_view kRetryByItself = "，每 30 秒自動重試";
