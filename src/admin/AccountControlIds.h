#pragma once

// The commands of the account page and the control ids of the account page,
// its tabs and its small dialogs. Tests and the screenshot scripts find the
// controls by these numbers.
namespace AccountCommand {
inline constexpr int AddAccount = 1017;
inline constexpr int AddFolder = 1018;
inline constexpr int EditFolder = 1022;
inline constexpr int DeleteFolder = 1024;
inline constexpr int RenameAccount = 1027;
inline constexpr int DeleteAccount = 1029;
inline constexpr int RunWizard = 1076;
inline constexpr int CopyAccount = 1108;
} // namespace AccountCommand

namespace AccountControl {
inline constexpr int OkButton = 1;
inline constexpr int CancelButton = 2;

inline constexpr int AccountList = 1301;
inline constexpr int Tabs = 1302;
// General tab.
inline constexpr int Password = 1303;
inline constexpr int Disabled = 1304;
inline constexpr int AllowChangePassword = 1305;
inline constexpr int Administrator = 1306;
inline constexpr int HomePath = 1307;
inline constexpr int BrowseHome = 1308;
// Six permission boxes each, in the order download, upload, delete, rename,
// create folder, list.
inline constexpr int HomeRights = 1309;
// Virtual directory tab.
inline constexpr int FolderList = 1315;
// Limits tab.
inline constexpr int DownloadLimit = 1316;
inline constexpr int UploadLimit = 1317;
inline constexpr int Quota = 1318;
inline constexpr int Used = 1319;
inline constexpr int ZeroUsed = 1320;
inline constexpr int FilterList = 1321;
inline constexpr int AddFilter = 1322;
inline constexpr int RemoveFilter = 1323;
// Notes tab.
inline constexpr int FullName = 1324;
inline constexpr int Notes = 1325;
// The small dialogs.
inline constexpr int SingleField = 1330;
inline constexpr int FolderPath = 1331;
inline constexpr int BrowseFolder = 1332;
inline constexpr int Alias = 1333;
inline constexpr int FolderRights = 1334;
} // namespace AccountControl
