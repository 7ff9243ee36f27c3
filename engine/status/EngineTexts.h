#pragma once

#include <string_view>

// Every text the engine shows the user. In the patterns each "{}" is filled in
// order by FillIn (Formatters.h); sizes, speeds and percentages always use ".".

inline constexpr std::string_view kStartingStatus = "啟動下載程式中......";
inline constexpr std::string_view kFolderInUseStatus = "存檔目錄正由另一個下載程式使用中，無法開始下載";
// {the path in the save folder}: a link, a file with other names, or a special
// file where a file of the installer belongs, which the download never writes through.
inline constexpr std::string_view kForeignEntryStatus = "存檔目錄中的「{}」是連結或特殊檔案，無法開始下載：請移走它，或選擇別的存檔目錄";
inline constexpr std::string_view kForeignEntryContinueStatus = "存檔目錄中的「{}」是連結或特殊檔案，無法繼續下載：請移走它，或選擇別的存檔目錄";
// {the path in the save folder}: the same, found while downloading; the
// storage error's status line tells it.
inline constexpr std::string_view kForeignEntryReason = "存檔目錄中的「{}」是連結或特殊檔案";
// {the reason}
inline constexpr std::string_view kStartFailedStatus = "無法開始下載：{}";
// {bytes still to write} {bytes free}: the save folder's volume has too little room.
inline constexpr std::string_view kNoRoomToStartStatus = "存檔目錄的磁碟空間不足，無法開始下載：還需要 {}，只有 {} 可用";
inline constexpr std::string_view kNoRoomToContinueStatus = "存檔目錄的磁碟空間不足，無法繼續下載：還需要 {}，只有 {} 可用";

// {percent} {file name} {downloaded} {total size} {speed} {time left}
inline constexpr std::string_view kDownloadingStatus = "進度:{}% ，檔案:{}，大小:{} / {}，速度:{}，時間:{}";
// {file name} {percent}
inline constexpr std::string_view kCheckingStatus = "檔案[ {} ]已經存在，檢查進度:{} %";
// {uploaded} {upload speed} {file name}
inline constexpr std::string_view kSeedingStatus = " 上傳:{} ， 速度:{} ， 檔案[ {} ]成為種子 .......";
// {file name}: the torrent's own finished state, and the completion itself.
inline constexpr std::string_view kFinishedStatus = " [{}] , 已經下載完成！！";
inline constexpr std::string_view kCompletedStatus = "檔案 [{}] , 已經下載完成！！";
// {the system's reason} {how to retry}
inline constexpr std::string_view kStorageErrorStatus = "存檔錯誤：{}，請檢查存檔目錄的空間與權限{}";
// How the storage error ends in the window; a host without the buttons
// replaces it with its own way to retry.
inline constexpr std::string_view kRetryWithTheButtons = "，再按「暫停」與「繼續」";

inline constexpr std::string_view kCompletionCaption = "下載完成";
inline constexpr std::string_view kCompletionQuestion = "檔案已經下載完成，是否要打開下載目錄？";
