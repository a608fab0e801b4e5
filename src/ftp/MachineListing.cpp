#include "ftp/MachineListing.h"

#include "accounts/Directory.h"
#include "foundation/FolderEntries.h"

#include <QLatin1StringView>
#include <QList>

#include <array>
#include <charconv>
#include <ctime>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

struct FactName
{
    MlstFact eFact;
    QLatin1StringView name;
};

constexpr std::array<FactName, 5> FACT_NAMES = {{
    {MLST_TYPE, "type"_L1},
    {MLST_SIZE, "size"_L1},
    {MLST_MODIFY, "modify"_L1},
    {MLST_PERM, "perm"_L1},
    {MLST_UNIQUE, "unique"_L1},
}};

void AppendNumber(QByteArray& out, quint64 nValue, int nBase = 10)
{
    char digits[24];
    const auto [pEnd, error] = std::to_chars(std::begin(digits), std::end(digits), nValue, nBase);
    out.append(digits, pEnd - digits);
}

void AppendTwoDigits(QByteArray& out, int nValue)
{
    out += char('0' + nValue / 10);
    out += char('0' + nValue % 10);
}

// YYYYMMDDHHMMSS in UTC, as RFC 3659 has every time.
void AppendUtcTime(QByteArray& out, qint64 nTimeMs)
{
    const time_t nTime = time_t(nTimeMs >= 0 ? nTimeMs / 1000 : (nTimeMs - 999) / 1000);
    std::tm shown{};
    gmtime_r(&nTime, &shown);
    const int nYear = shown.tm_year + 1900;
    AppendTwoDigits(out, nYear / 100);
    AppendTwoDigits(out, nYear % 100);
    for (const int nPart : {shown.tm_mon + 1, shown.tm_mday, shown.tm_hour, shown.tm_min, shown.tm_sec})
        AppendTwoDigits(out, nPart);
}

// The letters of RFC 3659's perm fact that the folder's six rights grant,
// in alphabetical order. For a file, whose rights are those of its folder:
//   a  APPE          upload
//   d  DELE          delete
//   f  RNFR          rename
//   r  RETR          download
//   w  STOR over it  upload (an upload may replace a file: no further right)
// For a folder, by its own rights:
//   c  STOR inside   upload
//   d  RMD           delete
//   e  CWD           list
//   f  RNFR          rename
//   l  LIST, MLSD    list
//   m  MKD inside    create directory
//   p  DELE inside   delete
void AppendPermissions(QByteArray& out, bool bFolder, const CDirectory* pRights)
{
    if (!pRights)
        return;
    const CDirectory& rights = *pRights;
    if (!bFolder) {
        if (rights.m_bAllowUpload)
            out += 'a';
        if (rights.m_bAllowDelete)
            out += 'd';
        if (rights.m_bAllowRename)
            out += 'f';
        if (rights.m_bAllowDownload)
            out += 'r';
        if (rights.m_bAllowUpload)
            out += 'w';
        return;
    }
    if (rights.m_bAllowUpload)
        out += 'c';
    if (rights.m_bAllowDelete)
        out += 'd';
    if (rights.m_bAllowList)
        out += 'e';
    if (rights.m_bAllowRename)
        out += 'f';
    if (rights.m_bAllowList)
        out += 'l';
    if (rights.m_bAllowCreateDirectory)
        out += 'm';
    if (rights.m_bAllowDelete)
        out += 'p';
}

} // namespace

QString MlstFeature(MlstFacts selected)
{
    QString text = u"MLST "_s;
    for (const FactName& fact : FACT_NAMES)
        text += fact.name + ((selected & fact.eFact) ? u"*;"_s : u";"_s);
    return text;
}

MlstFacts MlstFactsNamed(QStringView list)
{
    MlstFacts selected = 0;
    for (const QStringView name : list.split(u';', Qt::SkipEmptyParts)) {
        for (const FactName& fact : FACT_NAMES) {
            if (name.trimmed().compare(fact.name, Qt::CaseInsensitive) == 0)
                selected |= fact.eFact;
        }
    }
    return selected;
}

QString OptsMlstReply(MlstFacts selected)
{
    QString text = u"200 MLST OPTS"_s;
    QString strFacts;
    for (const FactName& fact : FACT_NAMES) {
        if (selected & fact.eFact)
            strFacts += fact.name + u';';
    }
    return strFacts.isEmpty() ? text : text + u' ' + strFacts;
}

void AppendMlstFacts(MlstFacts selected, const EntryStatus& status, const CDirectory* pRights, QByteArray& out)
{
    if (selected & MLST_TYPE)
        out += status.bFolder ? "type=dir;" : "type=file;";
    if ((selected & MLST_SIZE) && !status.bFolder) {
        out += "size=";
        AppendNumber(out, quint64(status.nSize));
        out += ';';
    }
    if ((selected & MLST_MODIFY) && status.bTimeKnown) {
        out += "modify=";
        AppendUtcTime(out, status.nChangedMs);
        out += ';';
    }
    if (selected & MLST_PERM) {
        out += "perm=";
        AppendPermissions(out, status.bFolder, pRights);
        out += ';';
    }
    if ((selected & MLST_UNIQUE) && (status.nDevice != 0 || status.nInode != 0)) {
        out += "unique=";
        AppendNumber(out, status.nDevice, 16);
        out += 'U';
        AppendNumber(out, status.nInode, 16);
        out += ';';
    }
    out += ' ';
}
