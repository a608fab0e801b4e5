// Paths with their symbolic links followed, against a small tree made in a
// temporary folder:
//
//   real/file, real/pipe (a FIFO)
//   toReal -> real          chain -> toReal          toFile -> real/file
//   dangling -> real/missing.txt (does not exist)
//   loopA -> loopB -> loopA
#include "ftp/ResolvedPath.h"
#include "support/TestData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The tree is built once in initTestCase() and the tests only look things up in it, so rows can
// give their paths relative to m_strBase.
class TestResolvedPath : public QObject
{
    Q_OBJECT

private:
    // Ten folders of 60 characters, one inside the other.
    static QString LongFolder()
    {
        // Ten names of 60 characters and nine slashes make 609 characters, past 512 bytes, while
        // each single name stays well within the usual limit of 255.
        QStringList steps;
        for (int i = 0; i < 10; ++i)
            steps.append(QString(60, QChar(u'a' + i)));
        return steps.join(u'/');
    }

    QTemporaryDir m_Dir;
    // Expected results are this folder plus a relative path. That holds only if the folder has no
    // link of its own in it, as a temporary folder may have.
    QString m_strBase; // the temporary folder, itself resolved

private slots:
    void initTestCase()
    {
        QVERIFY(m_Dir.isValid());
        // Must come before the tree is made, since all its paths start from here.
        // canonicalFilePath needs an existing folder, which the check above ensures.
        m_strBase = QFileInfo(m_Dir.path()).canonicalFilePath();
        QVERIFY(QDir().mkpath(m_strBase + u"/real"_s));
        QVERIFY(TestData::writeAll(m_strBase + u"/real/file"_s, "f"));
        QCOMPARE(mkfifo(QFile::encodeName(m_strBase + u"/real/pipe"_s).constData(), 0600), 0);
        // Each pair is the target, then the link's name. A relative target is read from the folder
        // that holds the link, and "dangling" has an absolute one so that both kinds are followed.
        // A target need not exist yet, which is why loopA can be made before loopB.
        const QList<std::pair<QString, QString>> links{{u"real"_s, u"toReal"_s},
                                                       {u"toReal"_s, u"chain"_s},
                                                       {u"real/file"_s, u"toFile"_s},
                                                       {m_strBase + u"/real/missing.txt"_s, u"dangling"_s},
                                                       {u"loopB"_s, u"loopA"_s},
                                                       {u"loopA"_s, u"loopB"_s}};
        for (const auto& [target, link] : links)
            QVERIFY(QFile::link(target, m_strBase + u'/' + link));
        QVERIFY(QDir().mkpath(m_strBase + u'/' + LongFolder()));
        // The link's own name is short, so the long path appears only once the link is followed.
        QVERIFY(QFile::link(LongFolder(), m_strBase + u"/toLong"_s));
    }

    // Whether the path names a regular file, as the resolving lookup saw it.
    void resolvedPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("resolved");
        QTest::addColumn<bool>("regularFile");
        const auto row = [](const char* name, const QString& path, const QString& resolved, bool bRegularFile) {
            QTest::newRow(name) << path << resolved << bRegularFile;
        };
        row("existing file", u"real/file"_s, u"real/file"_s, true);
        // Steps that do not exist are kept as written, so a file about to be created can be
        // resolved too.
        row("missing steps kept", u"real/a/b"_s, u"real/a/b"_s, false);
        row("link to a folder", u"toReal/file"_s, u"real/file"_s, true);
        row("link to a file", u"toFile"_s, u"real/file"_s, true);
        row("link, then missing steps", u"toReal/new/x"_s, u"real/new/x"_s, false);
        row("link to a link", u"chain/file"_s, u"real/file"_s, true);
        // The link is followed although its target is missing. The answer names the place where a
        // new file would be made, not the link.
        row("link at the end that leads nowhere yet", u"dangling"_s, u"real/missing.txt"_s, false);
        // After the dot steps are taken out, toReal is left, and it leads to real. That is a
        // folder, so the flag is false.
        row("dot steps", u"./real/../toReal/."_s, u"real"_s, false);
        row("a pipe", u"real/pipe"_s, u"real/pipe"_s, false);
        // The two links point at each other, so the lookup has to give up. Ending on loopA fits an
        // even number of hops.
        row("a loop ends where the count runs out", u"loopA"_s, u"loopA"_s, false);
        row("a path longer than 512 bytes", u"toLong/x"_s, LongFolder() + u"/x"_s, false);
    }

    void resolvedPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, resolved);
        QFETCH(bool, regularFile);
        const QString strPath = m_strBase + u'/' + path;
        QCOMPARE(ResolvedPath(strPath), m_strBase + u'/' + resolved);
        // Starts with the wrong answer, so a call that leaves the flag untouched fails the row.
        // Both forms of the function must give the same path.
        bool bRegularFile = !regularFile;
        QCOMPARE(ResolvedPath(strPath, bRegularFile), m_strBase + u'/' + resolved);
        QCOMPARE(bRegularFile, regularFile);
    }

    // Only a regular file on a clean absolute path with no link on the way
    // resolves to itself.
    void regularFileWithoutLinks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withoutLinks");
        QTest::newRow("existing file") << u"real/file"_s << true;
        QTest::newRow("link to a folder on the way") << u"toReal/file"_s << false;
        QTest::newRow("link to the file") << u"toFile"_s << false;
        QTest::newRow("missing file") << u"real/missing.txt"_s << false;
        QTest::newRow("a pipe") << u"real/pipe"_s << false;
        QTest::newRow("a folder") << u"real"_s << false;
        // This spelling and the next one reach the same file as the first row, but they are not
        // clean, so they are refused.
        QTest::newRow("dot step") << u"real/./file"_s << false;
        QTest::newRow("doubled slash") << u"real//file"_s << false;
    }

    void regularFileWithoutLinks()
    {
        QFETCH(QString, path);
        QFETCH(bool, withoutLinks);
        QCOMPARE(IsRegularFileWithoutLinks(m_strBase + u'/' + path), withoutLinks);
    }

    void relativePathIsNotTakenAsItself()
    {
        // With the current folder set here, the relative path does reach a regular file. The
        // refusal is thus due to its form and not to a missing file. The other tests use absolute
        // paths, so the change does not touch them.
        QVERIFY(QDir::setCurrent(m_strBase));
        QVERIFY(!IsRegularFileWithoutLinks(u"real/file"_s));
    }
};

QTEST_GUILESS_MAIN(TestResolvedPath)
#include "tst_resolvedpath.moc"
