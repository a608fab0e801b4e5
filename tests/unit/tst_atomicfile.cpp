/*
 * Checks SaveFileAtomically by what is on disk afterwards: the new content after a success, the
 * untouched old content after a failure. Each test works in its own QTemporaryDir, which removes
 * the folder at the end. A file size limit provokes the write failures.
 */
#include "foundation/AtomicFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestData.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void replacesContent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xml"));
        QVERIFY(SaveFileAtomically(path, "first", FileAccess::Shared));
        QVERIFY(SaveFileAtomically(path, "second", FileAccess::Shared));
        QCOMPARE(TestData::readAll(path), QByteArray("second"));
    }

    void ownerOnlyFileIsNotReadableByOthers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("users.xml"));
        QVERIFY(SaveFileAtomically(path, "secret", FileAccess::OwnerOnly));
        const auto perms = QFileInfo(path).permissions();
        QVERIFY(perms.testFlag(QFileDevice::ReadOwner));
        QVERIFY(!perms.testFlag(QFileDevice::ReadGroup));
        QVERIFY(!perms.testFlag(QFileDevice::ReadOther));
    }

    void failedWriteKeepsOldFileWhole_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");
        QTest::newRow("larger than the write buffer") << 64 * 1024 << 4;
        // 1024 bytes can sit in the buffer whole and break the limit of 1000 only when flushed, so
        // an error that appears this late must still count as a failure.
        QTest::newRow("fits in the write buffer") << 1024 << 1000;
    }

    void failedWriteKeepsOldFileWhole()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xml"));
        QVERIFY(SaveFileAtomically(path, "old content", FileAccess::Shared));
        {
            // The limit applies to the failing save alone; the first save and the checks stay
            // outside this block.
            ScopedFileSizeLimit fileSizeLimit{rlim_t(limit)};
            QVERIFY(!SaveFileAtomically(path, QByteArray(size, 'x'), FileAccess::Shared));
        }
        QCOMPARE(TestData::readAll(path), QByteArray("old content"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left behind
    }

    void missingFolderFails()
    {
        QTemporaryDir dir;
        // Missing parent folders are not created; the save reports failure.
        QVERIFY(!SaveFileAtomically(dir.filePath(QStringLiteral("no/such/a.xml")), "x", FileAccess::Shared));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
