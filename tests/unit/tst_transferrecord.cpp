/*
 * Checks how file events become transfer records and how these are appended to an XML report on
 * disk. MakeTransferRecord turns an event into a record or into nothing; AppendTransferRecords
 * then writes records to reports.xml, and the result is compared byte for byte with stored
 * fixtures. The tests cover a new or empty file, one that can be extended, one of another form
 * that must be set aside, and writes that fail. They share one temporary folder, which is cleared
 * of files after each test, and depend on the time zone set at the start.
 */
#include "server/ServerMessages.h"
#include "server/TransferRecord.h"
#include "support/FileSizeLimit.h"
#include "support/TestData.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// 2026-05-09 08:01:19 UTC; the tests run with TZ=UTC.
constexpr qint64 kRecordTime = 1778313679;

// The name lies outside ASCII and the path holds &, < and >, so the fixture comparison also covers
// encoding and XML escaping. The optional is dereferenced unchecked, which relies on DOWNLOAD_OK
// giving a record, as recordOfEachFileEvent() verifies.
CTransferRecord ChineseDownload()
{
    return *MakeTransferRecord(DOWNLOAD_OK, u"王小明"_s, u"10.0.0.7"_s, u"/srv/ftp/a&b <1>.txt"_s,
                               kRecordTime);
}

// The empty user name is the anonymous case. Together with ChineseDownload() it covers both
// directions and both outcomes.
CTransferRecord AnonymousFailedUpload()
{
    return *MakeTransferRecord(UPLOAD_FAILED, QString(), u"192.168.1.20"_s, u"/srv/ftp/in/up.bin"_s,
                               kRecordTime);
}

QByteArray Fixture(const QString& name)
{
    return TestData::readAll(TestData::fixturePath(u"reports/"_s + name));
}

} // namespace

class TestTransferRecord : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString ReportsPath() const { return m_dir.filePath(u"reports.xml"_s); }

private slots:
    void initTestCase()
    {
        // Record times are written as local time, so the zone must be fixed before the first
        // record is made; tzset() makes the C library take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
        QVERIFY(m_dir.isValid());
    }

    // Removes plain files and leaves folders alone, so a test that makes a folder has to remove it
    // itself, as unopenableFileIsAbandoned() does.
    void cleanup()
    {
        QDir dir(m_dir.path());
        for (const QString& name : dir.entryList(QDir::Files))
            dir.remove(name);
    }

    void recordOfEachFileEvent_data()
    {
        QTest::addColumn<int>("fileEvent");
        QTest::addColumn<bool>("isRecord");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<bool>("successful");
        QTest::newRow("DOWNLOAD_OK") << DOWNLOAD_OK << true << false << true;
        QTest::newRow("UPLOAD_OK") << UPLOAD_OK << true << true << true;
        QTest::newRow("DOWNLOAD_FAILED") << DOWNLOAD_FAILED << true << false << false;
        QTest::newRow("UPLOAD_FAILED") << UPLOAD_FAILED << true << true << false;
        QTest::newRow("FILE_DELETED") << FILE_DELETED << false << false << false;
        QTest::newRow("DIRECTORY_DELETED") << DIRECTORY_DELETED << false << false << false;
        QTest::newRow("below the codes") << 1 << false << false << false;
    }

    void recordOfEachFileEvent()
    {
        QFETCH(int, fileEvent);
        QFETCH(bool, isRecord);
        const auto record =
            MakeTransferRecord(fileEvent, u"bob"_s, u"1.2.3.4"_s, u"/x"_s, kRecordTime);
        QCOMPARE(record.has_value(), isRecord);
        // For an event without a record the remaining columns mean nothing, and reading through
        // the empty optional would be undefined.
        if (!record)
            return;
        QTEST(record->bUpload, "upload");
        QTEST(record->bSuccessful, "successful");
        // Month, day and two-digit year: 9 May 2026 becomes 05/09/26.
        QCOMPARE(record->strTime, u"05/09/26 08:01:19"_s);
    }

    void firstRecordCreatesTheFile()
    {
        QVERIFY(AppendTransferRecords(ReportsPath(), {ChineseDownload()}));
        QCOMPARE(TestData::readAll(ReportsPath()), Fixture(u"one_record.xml"_s));
    }

    void emptyFileGetsTheHeader()
    {
        // An existing file of zero bytes has no closing line to replace, yet it must not be
        // treated as foreign: the result equals that of a missing file.
        QVERIFY(TestData::writeAll(ReportsPath(), {}));
        QVERIFY(AppendTransferRecords(ReportsPath(), {ChineseDownload()}));
        QCOMPARE(TestData::readAll(ReportsPath()), Fixture(u"one_record.xml"_s));
    }

    // A file of the written form, also after an editor touched the white
    // space behind the closing line, takes the record in place of that line.
    void recordReplacesTheClosingLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        const QByteArray written = Fixture(u"one_record.xml"_s);
        // The line end is CR and LF at two bytes each in UTF-16, hence four bytes.
        const QByteArray withoutLineEnd = written.chopped(4);
        QTest::newRow("as written") << written;
        QTest::newRow("final line end removed") << withoutLineEnd;
        // mid(2) drops the two-byte byte order mark that the helper puts in front; in the middle
        // of the file it would be a stray character and not white space.
        QTest::newRow("blank lines added")
            << written + TestData::utf16WithBom(u"\r\n  \t\r\n"_s).mid(2);
    }

    void recordReplacesTheClosingLine()
    {
        QFETCH(QByteArray, before);
        QVERIFY(TestData::writeAll(ReportsPath(), before));
        QVERIFY(AppendTransferRecords(ReportsPath(), {AnonymousFailedUpload()}));
        QCOMPARE(TestData::readAll(ReportsPath()), Fixture(u"two_records.xml"_s));
        // No backup may appear: the file was recognised and extended in place, not set aside and
        // begun anew.
        QVERIFY(!QFile::exists(m_dir.filePath(u"reports.1.xml"_s)));
    }

    // Writing into a file of another form could destroy records: it is kept
    // whole beside the new file.
    void foreignFileIsKeptWhole_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("text after the closing line") << u"comment_after_end.xml"_s;
        QTest::newRow("cut short") << u"cut_short.xml"_s;
        QTest::newRow("saved as UTF-8") << u"utf8_hand_edited.xml"_s;
    }

    void foreignFileIsKeptWhole()
    {
        QFETCH(QString, fixture);
        const QByteArray before = Fixture(fixture);
        QVERIFY(TestData::writeAll(ReportsPath(), before));
        QVERIFY(AppendTransferRecords(ReportsPath(), {AnonymousFailedUpload()}));
        // The old file moves to reports.1.xml unchanged, and the new reports.xml starts with a
        // header and holds just the new record.
        QCOMPARE(TestData::readAll(m_dir.filePath(u"reports.1.xml"_s)), before);
        QCOMPARE(TestData::readAll(ReportsPath()), Fixture(u"upload_only.xml"_s));
    }

    // The number of a backup is the next free one: with reports.1.xml taken, the file set aside
    // becomes reports.2.xml and the older backup keeps its bytes.
    void earlierBackupsAreNotOverwritten()
    {
        const QByteArray older = Fixture(u"cut_short.xml"_s);
        const QByteArray newer = Fixture(u"comment_after_end.xml"_s);
        QVERIFY(TestData::writeAll(m_dir.filePath(u"reports.1.xml"_s), older));
        QVERIFY(TestData::writeAll(ReportsPath(), newer));
        QVERIFY(AppendTransferRecords(ReportsPath(), {AnonymousFailedUpload()}));
        QCOMPARE(TestData::readAll(m_dir.filePath(u"reports.1.xml"_s)), older);
        QCOMPARE(TestData::readAll(m_dir.filePath(u"reports.2.xml"_s)), newer);
    }

    void fullDiskLeavesTheFileAsItWas()
    {
        const QByteArray before = Fixture(u"one_record.xml"_s);
        QVERIFY(TestData::writeAll(ReportsPath(), before));
        {
            // Leaves 40 bytes beyond the present size, too few for the record, so the append fails
            // at the end of the file, where the closing line had to give way. The limit ends with
            // the block, before the file is read back and the append is tried again.
            ScopedFileSizeLimit limit(before.size() + 40);
            QVERIFY(!AppendTransferRecords(ReportsPath(), {AnonymousFailedUpload()}));
        }
        QCOMPARE(TestData::readAll(ReportsPath()), before);
        // The same append now succeeds and gives the usual two records, which shows that the
        // failed attempt left a closing line that can still be replaced.
        QVERIFY(AppendTransferRecords(ReportsPath(), {AnonymousFailedUpload()}));
        QCOMPARE(TestData::readAll(ReportsPath()), Fixture(u"two_records.xml"_s));
    }

    void fullDiskLeavesNoHalfNewFile()
    {
        {
            // Here there was no file before, so undoing the failed write means removing what was
            // begun; a remainder without its closing line would count as foreign at the next
            // append.
            ScopedFileSizeLimit limit(100);
            QVERIFY(!AppendTransferRecords(ReportsPath(), {ChineseDownload()}));
        }
        QVERIFY(!QFile::exists(ReportsPath()));
    }

    void unopenableFileIsAbandoned()
    {
        // Two ways to fail on opening: the parent folder does not exist, and then a folder stands
        // where the file should be. Both must return false.
        QVERIFY(!AppendTransferRecords(m_dir.filePath(u"missing/reports.xml"_s), {ChineseDownload()}));
        QVERIFY(QDir(m_dir.path()).mkdir(u"reports.xml"_s));
        QVERIFY(!AppendTransferRecords(ReportsPath(), {ChineseDownload()}));
        // rmdir() succeeds on an empty folder, so this also shows that the failed append left
        // nothing inside.
        QVERIFY(QDir(m_dir.path()).rmdir(u"reports.xml"_s));
    }
};

QTEST_GUILESS_MAIN(TestTransferRecord)
#include "tst_transferrecord.moc"
