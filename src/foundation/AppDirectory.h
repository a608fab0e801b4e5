#pragma once

#include <QString>

// The folder that holds every file of the system (Tarvex.ini, users.xml,
// iplist.xml, events.xml, reports.xml, ftptrace.log), always ending with "/".
// By default it is the folder of the running executable. The environment
// variable TARVEX_DATA_DIR names another folder, and SetAppDirectoryOverride
// (the programs' --data-dir option) wins over both.
// Safe to call from any thread.
QString GetAppDirectory();

// Makes GetAppDirectory return `dir` (made absolute against the current
// working folder now, so a later change of that folder does not move the
// data). An empty text removes the override. Meant for start-up, before the
// stores load their files; calling it later is safe but moves the data folder
// under running code.
void SetAppDirectoryOverride(const QString& dir);
