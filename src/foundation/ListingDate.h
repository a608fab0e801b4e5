#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

// The date field of a LIST line, starting and ending with one space:
// " Jan 05 14:03 " for a time at most 350 whole days before now (later times
// included), " Jan 05 2025 " for older ones. Month abbreviations are English
// whatever the locale, because FTP clients parse them. The time is shown in
// local time, or in UTC when `utc` is set; the age is measured on the true
// times, so the choice of form never depends on the time zone.
QString FormatListingDate(const QDateTime& fileTime, bool utc, const QDateTime& now);

// The same for a directory entry's last-write time, against the current
// time; an entry whose time cannot be read is shown as changed just now.
QString FormatListingDate(const QFileInfo& entry, bool utc);
