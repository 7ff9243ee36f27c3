#pragma once

// The resources of the Windows program: its dialog, controls, artwork and texts.
#define IDD_PACKFETCH_DIALOG 102
#define IDB_BANNER 153
#define IDR_MAINFRAME 155
#define IDS_TITLE 160
#define IDR_TORRENT 168 // of the type "TORRENT"

#define IDC_STATUS 1000
#define IDC_ENGINE_LOG 1001
#define IDC_START 1002
#define IDC_SAVE_PATH 1004
#define IDC_PROGRESS 1005
#define IDC_ALERT_LOG 1006
#define IDC_SAVE_FOLDER 1010
#define IDC_PICTURE 1012
