#pragma once

// The session tests' in-process server (SessionHarness.h) with a folder tree
// of its own for the path and listing tests. The account "bob" (password
// "pw") sees:
//
//   /            home/           every right
//     a.txt (1000 bytes), .profile, pub/readme.txt (10 bytes), pub/sub/, config/
//   /music       media/music/    list and download: song.mp3 (3 bytes)
//   /drop        media/drop/     upload only
//
// and outside its folders lie other/secret.txt and HOME/x.txt (a folder
// that differs from home only in letter case).

#include "SessionHarness.h"

#include <QDir>
#include <QTemporaryDir>

class FileSystemHarness
{
public:
    bool Start()
    {
        if (!m_Files.isValid() || !m_Session.Start())
            return false;
        for (const char* folder : {"home/pub/sub", "home/config", "media/music", "media/drop", "other", "HOME"}) {
            if (!QDir().mkpath(Path(QString::fromLatin1(folder))))
                return false;
        }
        const bool bFilesMade = MakeFile(QStringLiteral("home/a.txt"), QByteArray(1000, 'a'))
            && MakeFile(QStringLiteral("home/.profile"), "p") && MakeFile(QStringLiteral("home/pub/readme.txt"), "0123456789")
            && MakeFile(QStringLiteral("media/music/song.mp3"), "mp3") && MakeFile(QStringLiteral("other/secret.txt"), "s")
            && MakeFile(QStringLiteral("HOME/x.txt"), "x");
        if (!bFilesMade)
            return false;
        m_Session.AddAccount(QStringLiteral("bob"), QStringLiteral("pw"));
        CUser user = Account();
        user.m_DirectoryArray = {Folder(QStringLiteral("home"), QString(), QStringLiteral("ldurxc")),
                                 Folder(QStringLiteral("media/music"), QStringLiteral("music"), QStringLiteral("ld")),
                                 Folder(QStringLiteral("media/drop"), QStringLiteral("drop"), QStringLiteral("u"))};
        return UpdateAccount(user);
    }

    SessionHarness& Session() { return m_Session; }
    CFTPServer& Server() { return m_Session.Server(); }

    // A path below the tree's folder.
    QString Path(const QString& strRelative) const { return m_Files.filePath(strRelative); }
    bool MakeFile(const QString& strRelative, const QByteArray& bytes) const
    {
        return TestData::writeAll(Path(strRelative), bytes);
    }

    CUser Account()
    {
        CUser user;
        Server().GetUserManager().GetUser(QStringLiteral("bob"), user);
        return user;
    }
    bool UpdateAccount(const CUser& user) { return Server().GetUserManager().UpdateUser(QStringLiteral("bob"), user); }

    bool Login(FtpTestClient& client) { return m_Session.ConnectAndLogin(client, QStringLiteral("bob"), QStringLiteral("pw")); }

    // A folder of the tree with rights given by letters: l list, d download,
    // u upload, r rename, x delete, c create folders. No alias: the home.
    CDirectory Folder(const QString& strRelative, const QString& strAlias, const QString& strRights) const
    {
        CDirectory directory;
        directory.m_strDir = Path(strRelative);
        directory.m_strAlias = strAlias;
        directory.m_bIsHomeDir = strAlias.isEmpty();
        directory.m_bAllowList = strRights.contains(u'l');
        directory.m_bAllowDownload = strRights.contains(u'd');
        directory.m_bAllowUpload = strRights.contains(u'u');
        directory.m_bAllowRename = strRights.contains(u'r');
        directory.m_bAllowDelete = strRights.contains(u'x');
        directory.m_bAllowCreateDirectory = strRights.contains(u'c');
        return directory;
    }

private:
    SessionHarness m_Session;
    QTemporaryDir m_Files;
};
