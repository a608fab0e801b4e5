#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

// The date field of a LIST line, starting and ending with one space:
// " Jan 05 14:03 " for a time at most 350 whole days before now (and up to
// an hour after it), " Jan 05 2025 " for older ones and for later ones. Month abbreviations are English
// whatever the locale, because FTP clients parse them. The time is shown in
// local time, or in UTC when `utc` is set; the age is measured on the true
// times, so the choice of form never depends on the time zone.
QString FormatListingDate(const QDateTime& fileTime, bool utc, const QDateTime& now);

// The same for a directory entry's last-write time, against the current
// time; an entry whose time cannot be read is shown as changed just now.
QString FormatListingDate(const QFileInfo& entry, bool utc);

// The date fields of one listing, all measured against the same now. Times
// from 1970 to 2037 are turned into local time by the C library, as
// QDateTime does for them, but with the zone read once per formatter rather
// than once per entry; other times follow FormatListingDate, since Qt has
// rules of its own for them.
//
// Threads: one instance is used by one thread.
class CListingDateFormatter
{
public:
    explicit CListingDateFormatter(bool utc);

    qint64 NowMs() const { return m_nNowMs; }
    // Appends the field of a time in milliseconds since the epoch.
    void Append(qint64 nTimeMs, QByteArray& out);

private:
    void Format(qint64 nSecond, bool bRecent);

    const bool m_bUtc;
    const QDateTime m_Now;
    const qint64 m_nNowMs;
    // The field last formatted: the entries of a folder often share a time.
    qint64 m_nFieldSecond = -1;
    bool m_bFieldRecent = false;
    char m_szField[16] = {};
    int m_nFieldLength = 0;
};
