// Client paths against one account's view of a small folder tree:
//
//   <scratch>/home          home folder: list, download
//   <scratch>/home/pub      (no entry of its own: home's rights)
//   <scratch>/home/locked   configured with no rights at all
//   <scratch>/share         alias "share": list, download, upload
//   <scratch>/outside       not part of the account
//
// Whatever the client sends, a granted check names a path inside the
// account's folders, and the right comes from the nearest configured folder.

#include "FuzzSupport.h"

#include "ftp/VirtualFileSystem.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    QString strRoot;
    CUser user;
};

CDirectory Folder(const QString& strDir, const QString& strAlias, bool bList, bool bDownload, bool bUpload)
{
    CDirectory directory;
    directory.m_strDir = strDir;
    directory.m_strAlias = strAlias;
    directory.m_bAllowList = bList;
    directory.m_bAllowDownload = bDownload;
    directory.m_bAllowUpload = bUpload;
    return directory;
}

const Fixture& TheFixture()
{
    static const Fixture fixture = [] {
        Fixture made;
        made.strRoot = QFileInfo(ScratchFilePath(u"tree"_s)).absoluteFilePath();
        const QDir root(made.strRoot);
        for (const QString& folder : {u"home/pub"_s, u"home/locked"_s, u"share/docs"_s, u"outside"_s})
            root.mkpath(folder);
        for (const QString& file : {u"home/pub/file.txt"_s, u"home/locked/secret.txt"_s, u"share/docs/doc.txt"_s,
                                    u"outside/secret.txt"_s, u"home/top.txt"_s})
            WriteScratchFile(u"tree/"_s + file, "data");
        CDirectory home = Folder(root.filePath(u"home"_s), {}, true, true, false);
        home.m_bIsHomeDir = true;
        made.user.m_strName = u"fuzz"_s;
        made.user.m_DirectoryArray = {home, Folder(root.filePath(u"home/locked"_s), u"locked"_s, false, false, false),
                                      Folder(root.filePath(u"share"_s), u"share"_s, true, true, true)};
        return made;
    }();
    return fixture;
}

bool IsAtOrBelow(const QString& strPath, const QString& strFolder)
{
    return strPath == strFolder || strPath.startsWith(strFolder + u'/');
}

// The fixture's own answer: the rights of the nearest configured folder
// holding the (cleaned) path, none outside them.
bool FixtureGrants(const QString& strCleanPath, int nRight)
{
    const QString& root = TheFixture().strRoot;
    if (IsAtOrBelow(strCleanPath, root + u"/home/locked"_s))
        return false;
    if (IsAtOrBelow(strCleanPath, root + u"/home"_s))
        return nRight == FTP_LIST || nRight == FTP_DOWNLOAD;
    if (IsAtOrBelow(strCleanPath, root + u"/share"_s))
        return nRight == FTP_LIST || nRight == FTP_DOWNLOAD || nRight == FTP_UPLOAD;
    return false;
}

void CheckGranted(const QString& strPath, const QString& strLocal, const QString& strJudged, int nRight)
{
    FUZZ_CHECK(FixtureGrants(QDir::cleanPath(strJudged), nRight),
               strPath + u" -> "_s + strLocal + u" right "_s + QString::number(nRight));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    const int nRight = provider.ConsumeIntegralInRange<int>(FTP_DOWNLOAD, FTP_LIST);
    const QString strCurrent = TakeUtf8(provider, 32);
    const QString strPath = RemainingUtf8(provider);
    const CVirtualFileSystem fileSystem(TheFixture().user, strCurrent);

    QString strLocal;
    (void)fileSystem.GetLocalPath(strPath, strLocal);
    QString strVirtual;
    if (!strLocal.isEmpty())
        (void)fileSystem.GetVirtualPath(strLocal, strVirtual);

    QString strFileLocal;
    const int nFile = fileSystem.CheckFileAccess(strPath, nRight, strFileLocal);
    if (nFile == ACCESS_OK) {
        FUZZ_CHECK(nRight == FTP_UPLOAD || QFileInfo(strFileLocal).isFile(), strFileLocal);
        CheckGranted(strPath, strFileLocal, strFileLocal + u"/.."_s, nRight);
        if (nRight == FTP_UPLOAD)
            CheckGranted(strPath, strFileLocal, strFileLocal, FTP_UPLOAD);
    }

    QString strDirLocal;
    const int nDir = fileSystem.CheckDirectoryAccess(strPath, nRight, strDirLocal);
    const bool bMayCreate = nRight == FTP_CREATE_DIR && nDir == ACCESS_DIR_NOT_FOUND && !strDirLocal.isEmpty();
    if (nDir == ACCESS_OK || bMayCreate)
        CheckGranted(strPath, strDirLocal, strDirLocal, nRight);
    return 0;
}
