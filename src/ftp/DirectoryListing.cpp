#include "ftp/DirectoryListing.h"

#include "foundation/ListingDate.h"
#include "foundation/Wildcard.h"
#include "ftp/PathText.h"
#include "ftp/VirtualFileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

const QString strLineEnd = u"\r\n"_s;
const QString strOwnerAndGroup = u" 1 user group "_s;
constexpr int SIZE_FIELD_WIDTH = 14;

bool IsWildcard(const QString& strText)
{
    return strText.contains(u'*') || strText.contains(u'?');
}

bool SameCharacter(QChar first, QChar second)
{
    return first == second || first.toCaseFolded() == second.toCaseFolded();
}

// "*" and "?" with backtracking to the last "*".
bool MatchGlob(QStringView name, QStringView pattern)
{
    qsizetype nName = 0;
    qsizetype nPattern = 0;
    qsizetype nStar = -1;
    qsizetype nStarName = 0;
    while (nName < name.size()) {
        if (nPattern < pattern.size() && pattern[nPattern] == u'*') {
            nStar = nPattern++;
            nStarName = nName;
        } else if (nPattern < pattern.size()
                   && (pattern[nPattern] == u'?' || SameCharacter(pattern[nPattern], name[nName]))) {
            ++nName;
            ++nPattern;
        } else if (nStar >= 0) {
            nPattern = nStar + 1;
            nName = ++nStarName;
        } else {
            return false;
        }
    }
    while (nPattern < pattern.size() && pattern[nPattern] == u'*')
        ++nPattern;
    return nPattern == pattern.size();
}

// Appends the lines of one listing.
class ListingWriter
{
public:
    ListingWriter(const ListingOptions& options, const QString& strTypeFilter, QString& strText)
        : m_Options(options)
        , m_strTypeFilter(strTypeFilter)
        , m_strText(strText)
        , m_Now(QDateTime::currentDateTime())
    {
    }

    // A real entry: hidden names and names the type filter refuses (folders
    // included) are left out.
    void AddEntry(const QFileInfo& entry)
    {
        const QString strName = entry.fileName();
        if (!m_Options.bShowHiddenFiles && strName.startsWith(u'.'))
            return;
        if (!MatchesTypeFilter(strName, m_strTypeFilter))
            return;
        const bool bFolder = entry.isDir();
        AddLine(strName, bFolder, bFolder ? 0 : entry.size(), entry);
    }

    // A virtual directory, shown with the date of its folder.
    void AddVirtualDirectory(const QString& strAlias, const QFileInfo& folder)
    {
        AddLine(strAlias, true, 0, folder);
    }

private:
    void AddLine(const QString& strName, bool bFolder, qint64 nSize, const QFileInfo& dated)
    {
        if (!m_Options.bNamesOnly) {
            m_strText += bFolder ? "drwx------"_L1 : "-rwx------"_L1;
            m_strText += strOwnerAndGroup;
            m_strText += QString::number(nSize).rightJustified(SIZE_FIELD_WIDTH, u' ');
            m_strText += FormatListingDate(ListingTime(dated), m_Options.bUtc, m_Now);
        }
        m_strText += strName;
        m_strText += strLineEnd;
    }

    // An entry whose time cannot be read counts as changed just now.
    QDateTime ListingTime(const QFileInfo& dated) const
    {
        const QDateTime changed = dated.lastModified();
        return changed.isValid() ? changed : m_Now;
    }

    const ListingOptions& m_Options;
    const QString& m_strTypeFilter;
    QString& m_strText;
    const QDateTime m_Now;
};

void ListFolder(const QString& strFolder, const QString& strPattern, ListingWriter& writer)
{
    QDirIterator iterator(strFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (iterator.hasNext()) {
        iterator.next();
        const QFileInfo entry = iterator.fileInfo();
        if (strPattern.isEmpty() || MatchSearchPattern(entry.fileName(), strPattern))
            writer.AddEntry(entry);
    }
}

// The folders of the virtual directories appear in the root, after the real
// entries, whatever the hidden rule, the type filter and the list right say.
void ListVirtualDirectories(const CVirtualFileSystem& fileSystem, ListingWriter& writer)
{
    for (const CDirectory& directory : fileSystem.User().m_DirectoryArray) {
        if (directory.m_bIsHomeDir || directory.m_strAlias.trimmed().isEmpty())
            continue;
        const QFileInfo folder(directory.m_strDir);
        if (folder.isDir())
            writer.AddVirtualDirectory(directory.m_strAlias, folder);
    }
}

} // namespace

QString StripListOptions(const QString& strArgument)
{
    QString strKept;
    bool bInOption = false;
    for (qsizetype i = 0; i < strArgument.size(); ++i) {
        const QChar character = strArgument.at(i);
        if (bInOption) {
            bInOption = character != u' ';
            continue;
        }
        if (character == u'-' && (i == 0 || strArgument.at(i - 1) == u' ')) {
            bInOption = true;
            continue;
        }
        strKept.append(character);
    }
    return strKept.trimmed();
}

void SplitWildcard(QString& strPath, QString& strPattern)
{
    strPath = UnifySeparators(strPath);
    strPattern.clear();
    const qsizetype nSlash = strPath.lastIndexOf(u'/');
    const QString strLast = strPath.mid(nSlash + 1);
    if (!IsWildcard(strLast))
        return;
    strPattern = strLast;
    strPath = nSlash < 0 ? QString() : strPath.left(nSlash);
}

bool MatchSearchPattern(const QString& strName, const QString& strPattern)
{
    if (MatchGlob(strName, strPattern))
        return true;
    return strPattern.endsWith(".*"_L1) && !strName.contains(u'.') && MatchGlob(strName, strPattern.chopped(2));
}

int BuildListingText(const CVirtualFileSystem& fileSystem, const QString& strArgument,
                     const ListingOptions& options, QString& strText)
{
    QString strPath = strArgument;
    QString strPattern;
    SplitWildcard(strPath, strPattern);
    if (strPath.isEmpty())
        strPath = fileSystem.CurrentDirectory();
    QString strLocal;
    int nAccess = fileSystem.CheckDirectoryAccess(strPath, FTP_LIST, strLocal);
    if (nAccess == ACCESS_DIR_NOT_FOUND)
        nAccess = fileSystem.CheckFileAccess(strPath, FTP_LIST, strLocal);
    if (nAccess != ACCESS_OK)
        return nAccess;

    strText.clear();
    ListingWriter writer(options, fileSystem.User().m_strTypeFilter, strText);
    const QFileInfo target(strLocal);
    if (target.isDir())
        ListFolder(strLocal, strPattern, writer);
    else
        writer.AddEntry(target);
    if ((strPattern.isEmpty() || strPattern == "*"_L1) && IsSameFolder(strLocal, fileSystem.HomeFolder()))
        ListVirtualDirectories(fileSystem, writer);
    return ACCESS_OK;
}
