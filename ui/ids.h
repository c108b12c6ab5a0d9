#pragma once

namespace tmv14 {

// Menus and images.
inline constexpr int IDR_MENU_EN = 136;
inline constexpr int IDR_MENU_DE = 158;
inline constexpr int IDI_POWER_OFF = 148;
inline constexpr int IDI_POWER_ON = 149;
inline constexpr int IDI_STATE_FAIL = 167;
inline constexpr int IDI_STATE_OK = 168;
inline constexpr int IDI_STATE_WARN = 169;
inline constexpr int IDB_ADAPTER_LOGO = 159;
inline constexpr int IDB_DEVICE_LOGO = 166;

// Controls of the main dialog.
inline constexpr int IDC_CONNECT = 1000;
inline constexpr int IDC_DISCONNECT = 1001;
inline constexpr int IDC_MODE1 = 1003;
inline constexpr int IDC_MODE2 = 1004;
inline constexpr int IDC_SCENE1 = 1005;
inline constexpr int IDC_SCENE2 = 1006;
inline constexpr int IDC_DEVICE1 = 1009;
inline constexpr int IDC_DEVICE2 = 1010;
inline constexpr int IDC_GROUP1 = 1011;
inline constexpr int IDC_GROUP2 = 1012;
inline constexpr int IDC_WRITE = 1014;
inline constexpr int IDC_READ = 1015;
inline constexpr int IDC_LABEL_DONGLE = 1020;
inline constexpr int IDC_LABEL_GATEWAY = 1021;
inline constexpr int IDC_TARGET_ALL1 = 1022;
inline constexpr int IDC_TARGET_SINGLE1 = 1023;
inline constexpr int IDC_TARGET_GROUP1 = 1024;
inline constexpr int IDC_TARGET_ALL2 = 1025;
inline constexpr int IDC_TARGET_SINGLE2 = 1026;
inline constexpr int IDC_TARGET_GROUP2 = 1027;
inline constexpr int IDC_STATE_DONGLE = 1028;
inline constexpr int IDC_STATE_GATEWAY = 1029;
inline constexpr int IDC_FRAME_FUNCTION2 = 1031;
inline constexpr int IDC_FRAME_FUNCTION1 = 1032;
inline constexpr int IDC_LABEL_SCENE1 = 1033;
inline constexpr int IDC_STATE_FUNCTION2 = 1034;
inline constexpr int IDC_LABEL_DEVICES1 = 1037;
inline constexpr int IDC_LABEL_DEVICES2 = 1038;
inline constexpr int IDC_LABEL_MODE1 = 1039;
inline constexpr int IDC_LABEL_MODE2 = 1040;
inline constexpr int IDC_LABEL_SCENE2 = 1041;
inline constexpr int IDC_FRAME_DEVICES = 1042;

// Controls of the About box.
inline constexpr int IDC_ABOUT_OK = 1043;
inline constexpr int IDC_LINK_DEVICE = 1044;
inline constexpr int IDC_LINK_ADAPTER = 1045;

// Menu commands: one id in the English menu, another in the German one.
inline constexpr int ID_FILE_SAVECONFIG_EN = 32771;
inline constexpr int ID_FILE_OPENCONFIG_EN = 32772;
inline constexpr int ID_FILE_EXIT_EN = 32773;
inline constexpr int ID_FILE_SAVECONFIG_DE = 32774;
inline constexpr int ID_FILE_OPENCONFIG_DE = 32775;
inline constexpr int ID_FILE_EXIT_DE = 32776;
inline constexpr int ID_HELP_ABOUT_DE = 32779;
inline constexpr int ID_HELP_ABOUT_EN = 32780;
inline constexpr int ID_LANGUAGE_GERMAN_DE = 32781;
inline constexpr int ID_LANGUAGE_ENGLISH_DE = 32782;
inline constexpr int ID_LANGUAGE_GERMAN_EN = 32783;
inline constexpr int ID_LANGUAGE_ENGLISH_EN = 32784;
// Where the File menu lists the recent files; each entry opens its file.
inline constexpr int ID_FILE_RECENT = 32790;

// String table.
inline constexpr unsigned IDS_CONNECT = 138;
inline constexpr unsigned IDS_DEVICES = 143;
inline constexpr unsigned IDS_MODE = 144;
inline constexpr unsigned IDS_SCENE = 145;
inline constexpr unsigned IDS_READ = 146;
inline constexpr unsigned IDS_WRITE = 147;
inline constexpr unsigned IDS_FUNCTION1 = 151;
inline constexpr unsigned IDS_FUNCTION2 = 152;
inline constexpr unsigned IDS_ALL = 155;
inline constexpr unsigned IDS_SINGLE = 156;
inline constexpr unsigned IDS_GROUP = 157;
inline constexpr unsigned IDS_CONNECTION = 158;
inline constexpr unsigned IDS_NO_GATEWAY = 159;
inline constexpr unsigned IDS_NO_ADAPTER = 160;
inline constexpr unsigned IDS_TOO_MANY_ADAPTERS = 161;
inline constexpr unsigned IDS_WRITE_VERIFIED = 164;
inline constexpr unsigned IDS_WRITE_FAILED = 165;
inline constexpr unsigned IDS_READ_BACK_FAILED = 170;
inline constexpr unsigned IDS_DISCONNECT = 171;
inline constexpr unsigned IDS_CONNECTION_LOST_TEXT = 172;
inline constexpr unsigned IDS_CONNECTION_LOST_TITLE = 173;
inline constexpr unsigned IDS_BOX_TITLE = 175;
inline constexpr unsigned IDS_SAVE_FAILED = 176;
// Why a save failed, shown under IDS_SAVE_FAILED.
inline constexpr unsigned IDS_SAVE_FOLDER_MISSING = 177;
inline constexpr unsigned IDS_SAVE_PERMISSION_DENIED = 178;
inline constexpr unsigned IDS_SAVE_NOT_REGULAR_FILE = 179;
inline constexpr unsigned IDS_SAVE_DISK_FULL = 180;
// Opening a configuration file: the box's first line (%1 the file), then why; and a recent
// file that is gone (%1 the file).
inline constexpr unsigned IDS_OPEN_FAILED = 181;
inline constexpr unsigned IDS_OPEN_FILE_MISSING = 182;
inline constexpr unsigned IDS_OPEN_NOT_CONFIGURATION = 183;
inline constexpr unsigned IDS_RECENT_FILE_MISSING = 184;

// Accessible names and tooltips of the icons and buttons, and the scan's progress.
inline constexpr unsigned IDS_STATE_OK_NAME = 200;
inline constexpr unsigned IDS_STATE_FAIL_NAME = 201;
inline constexpr unsigned IDS_STATE_WARN_NAME = 202;
inline constexpr unsigned IDS_FUNCTION_AVAILABLE = 203;
inline constexpr unsigned IDS_FUNCTION_UNAVAILABLE = 204;
inline constexpr unsigned IDS_CONNECT_HINT = 205;
inline constexpr unsigned IDS_DISCONNECT_HINT = 206;
inline constexpr unsigned IDS_READ_HINT = 207;
inline constexpr unsigned IDS_WRITE_HINT = 208;
inline constexpr unsigned IDS_SCAN_PROGRESS = 209;

// Accessible names of the lists and radio buttons: %1 is the function's frame title, %2 the
// radio button's text.
inline constexpr unsigned IDS_MODE_LIST_NAME = 210;
inline constexpr unsigned IDS_SCENE_LIST_NAME = 211;
inline constexpr unsigned IDS_DEVICE_LIST_NAME = 212;
inline constexpr unsigned IDS_GROUP_LIST_NAME = 213;
inline constexpr unsigned IDS_TARGET_RADIO_NAME = 214;

// The file dialogs' filters and the About box's title.
inline constexpr unsigned IDS_CONFIG_FILES_FILTER = 215;
inline constexpr unsigned IDS_ALL_FILES_FILTER = 216;
inline constexpr unsigned IDS_ABOUT_TITLE = 217;

// On a shared I2C bus: the device the scan found, and the question before writing to it.
inline constexpr unsigned IDS_BUS_DEVICE_FOUND = 220;
inline constexpr unsigned IDS_BUS_WRITE_QUESTION = 221;

// What a screen reader says after Read; a failed Read says IDS_READ_BACK_FAILED.
inline constexpr unsigned IDS_READ_DONE = 222;

// The About box's line naming the adapter maker, and what its two logos show.
inline constexpr unsigned IDS_ADAPTER_RIGHTS_LINE = 223;
inline constexpr unsigned IDS_DEVICE_LOGO_NAME = 224;
inline constexpr unsigned IDS_ADAPTER_LOGO_NAME = 225;
}  // namespace tmv14
