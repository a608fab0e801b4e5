#include "ftp/DirectoryListing.h"

#include "foundation/FolderEntries.h"
#include "foundation/ListingDate.h"
#include "foundation/Wildcard.h"
#include "ftp/DataFolderGuard.h"
#include "ftp/PathText.h"
#include "ftp/VirtualFileSystem.h"

#include <QFileInfo>

#include <charconv>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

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

// Appends the lines of one listing, in UTF-8.
class ListingWriter
{
public:
    ListingWriter(const ListingOptions& options, const QString& strTypeFilter, QByteArray& text)
        : m_Options(options)
        , m_TypeFilter(strTypeFilter)
        , m_Text(text)
        , m_Dates(options.bUtc)
    {
    }

    // Hidden names and names the type filter refuses (folders included) are
    // left out.
    bool Shows(const QString& strName) const
    {
        return (m_Options.bShowHiddenFiles || !strName.startsWith(u'.')) && m_TypeFilter.Matches(strName);
    }

    // Names alone need no look-up of the entry.
    bool NeedsStatus() const { return !m_Options.bNamesOnly; }
    // Only the perm fact asks what the account may do with an entry.
    bool NeedsRights() const { return m_Options.bFacts && (m_Options.facts & MLST_PERM) != 0; }
    // Written in front of every name from now on.
    void SetPathInFront(const QByteArray& path) { m_PathInFront = path; }

    // The line of an entry that Shows, or of a virtual directory; `pRights`
    // is the account folder whose rights the entry has, for the perm fact.
    void AddEntry(QByteArrayView name, const EntryStatus& status, const CDirectory* pRights = nullptr)
    {
        if (m_Options.bFacts) {
            AppendMlstFacts(m_Options.facts, status, pRights, m_Text);
        } else if (!m_Options.bNamesOnly) {
            m_Text += status.bFolder ? "drwx------ 1 user group " : "-rwx------ 1 user group ";
            AppendSize(status.nSize);
            // An entry whose time cannot be read counts as changed just now.
            m_Dates.Append(status.bTimeKnown ? status.nChangedMs : m_Dates.NowMs(), m_Text);
        }
        m_Text += m_PathInFront;
        m_Text += name;
        m_Text += "\r\n";
    }

private:
    // Right-aligned in its field; a longer number widens it.
    void AppendSize(qint64 nSize)
    {
        char digits[24];
        const auto [pEnd, error] = std::to_chars(std::begin(digits), std::end(digits), nSize);
        const qsizetype nLength = pEnd - digits;
        if (nLength < SIZE_FIELD_WIDTH)
            m_Text.append(SIZE_FIELD_WIDTH - nLength, ' ');
        m_Text.append(digits, nLength);
    }

    const ListingOptions& m_Options;
    const CTypeFilter m_TypeFilter;
    QByteArray& m_Text;
    CListingDateFormatter m_Dates;
    QByteArray m_PathInFront;
};

// Entries are looked up only when they are shown and their line needs it:
// the look-up is most of the cost of a listing. A file has the rights of
// the folder; a subfolder has those too, unless the account configures it
// with rights of its own. The server's own files show, but grant nothing.
void ListFolder(const CVirtualFileSystem& fileSystem, const QString& strFolder, const QString& strPattern,
                ListingWriter& writer)
{
    const CDirectory* pFolderRights = writer.NeedsRights() ? fileSystem.RightsFolderOf(strFolder) : nullptr;
    const bool bDataFolder = writer.NeedsRights() && IsDataFolder(strFolder);
    CFolderEntries entries(strFolder);
    while (entries.Next()) {
        const QString& strName = entries.NameText();
        if ((!strPattern.isEmpty() && !MatchSearchPattern(strName, strPattern)) || !writer.Shows(strName))
            continue;
        if (!writer.NeedsStatus()) {
            writer.AddEntry(entries.Name(), EntryStatus());
            continue;
        }
        const EntryStatus status = entries.Status();
        const CDirectory* pRights = pFolderRights;
        if (status.bFolder && writer.NeedsRights()) {
            if (const CDirectory* pOwn = fileSystem.ConfiguredFolder(JoinPath(strFolder, strName)))
                pRights = pOwn;
        } else if (bDataFolder && IsServerFileName(strName)) {
            pRights = nullptr;
        }
        writer.AddEntry(entries.Name(), status, pRights);
    }
}

// The folders of the virtual directories appear in the root, after the real
// entries, whatever the hidden rule, the type filter and the list right say,
// with the dates of their folders.
void ListVirtualDirectories(const CVirtualFileSystem& fileSystem, ListingWriter& writer)
{
    for (const CDirectory& directory : fileSystem.User().m_DirectoryArray) {
        if (directory.m_bIsHomeDir || directory.m_strAlias.trimmed().isEmpty())
            continue;
        const EntryStatus folder = StatusOfPath(directory.m_strDir);
        if (folder.bFolder)
            writer.AddEntry(directory.m_strAlias.toUtf8(), folder, &directory);
    }
}

// What LIST shows of a path: a folder, or else a single file.
int CheckListedPath(const CVirtualFileSystem& fileSystem, const QString& strPath, QString& strLocal)
{
    const int nAccess = fileSystem.CheckDirectoryAccess(strPath, FTP_LIST, strLocal);
    return nAccess == ACCESS_DIR_NOT_FOUND ? fileSystem.CheckFileAccess(strPath, FTP_LIST, strLocal) : nAccess;
}

// The names of a folder follow the path as the client gave it ("sub",
// "sub/", "/"), so that they name the same entries from where it is.
QByteArray PathInFront(const QString& strGivenPath)
{
    if (strGivenPath.isEmpty() || strGivenPath == u'.')
        return {};
    return WithTrailingSlash(strGivenPath).toUtf8();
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

bool ListOptionsShowHidden(const QString& strArgument)
{
    bool bInOption = false;
    for (qsizetype i = 0; i < strArgument.size(); ++i) {
        const QChar character = strArgument.at(i);
        if (bInOption) {
            if (character == u'a' || character == u'A')
                return true;
            bInOption = character != u' ';
        } else {
            bInOption = character == u'-' && (i == 0 || strArgument.at(i - 1) == u' ');
        }
    }
    return false;
}

int BuildListingText(const CVirtualFileSystem& fileSystem, const QString& strArgument,
                     const ListingOptions& options, QByteArray& text)
{
    QString strGivenPath = strArgument;
    QString strPattern;
    SplitWildcard(strGivenPath, strPattern);
    const QString strPath = strGivenPath.isEmpty() ? fileSystem.CurrentDirectory() : strGivenPath;
    QString strLocal;
    const int nAccess = CheckListedPath(fileSystem, strPath, strLocal);
    if (nAccess != ACCESS_OK)
        return nAccess;

    text.clear();
    ListingWriter writer(options, fileSystem.User().m_strTypeFilter, text);
    const EntryStatus target = StatusOfPath(strLocal);
    if (target.bFolder) {
        if (options.bPathInFront)
            writer.SetPathInFront(PathInFront(strGivenPath));
        ListFolder(fileSystem, strLocal, strPattern, writer);
    } else {
        const QString strName = QFileInfo(strLocal).fileName();
        if (writer.Shows(strName))
            writer.AddEntry((options.bPathInFront ? strGivenPath : strName).toUtf8(), target);
    }
    if ((strPattern.isEmpty() || strPattern == "*"_L1) && IsSameFolder(strLocal, fileSystem.HomeFolder()))
        ListVirtualDirectories(fileSystem, writer);
    return ACCESS_OK;
}

int BuildMachineListingText(const CVirtualFileSystem& fileSystem, const QString& strPath,
                            const ListingOptions& options, QByteArray& text)
{
    QString strLocal;
    const int nAccess = fileSystem.CheckDirectoryAccess(strPath.isEmpty() ? fileSystem.CurrentDirectory() : strPath,
                                                        FTP_LIST, strLocal);
    if (nAccess != ACCESS_OK)
        return nAccess;
    text.clear();
    ListingWriter writer(options, fileSystem.User().m_strTypeFilter, text);
    ListFolder(fileSystem, strLocal, QString(), writer);
    if (IsSameFolder(strLocal, fileSystem.HomeFolder()))
        ListVirtualDirectories(fileSystem, writer);
    return ACCESS_OK;
}

int BuildMachineEntry(const CVirtualFileSystem& fileSystem, const QString& strPath, const ListingOptions& options,
                      QByteArray& entry)
{
    QString strLocal;
    const int nAccess =
        CheckListedPath(fileSystem, strPath.isEmpty() ? fileSystem.CurrentDirectory() : strPath, strLocal);
    if (nAccess != ACCESS_OK)
        return nAccess == ACCESS_DENIED ? ACCESS_DENIED : ACCESS_NOT_FOUND;
    QString strVirtual;
    fileSystem.GetVirtualPath(strLocal, strVirtual);
    QByteArray text;
    ListingWriter writer(options, fileSystem.User().m_strTypeFilter, text);
    const EntryStatus status = StatusOfPath(strLocal);
    if (status.bFolder) {
        writer.AddEntry(strVirtual.toUtf8(), status, fileSystem.RightsFolderOf(strLocal));
    } else {
        if (!writer.Shows(QFileInfo(strLocal).fileName()))
            return ACCESS_NOT_FOUND;
        writer.AddEntry(strVirtual.toUtf8(), status, fileSystem.RightsFolderOf(CutLastSegment(strLocal)));
    }
    text.chop(2); // the line end
    entry = text;
    return ACCESS_OK;
}
