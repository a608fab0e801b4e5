/*
 * Drives CLogFile against real files in a temporary folder and reads them back from disk.
 * LoggedTexts turns a log into the texts of its lines, so that tests of content can compare plain
 * lists while the stamp's value is checked in one place. The tests follow a log from Open through
 * writing, clearing and closing, and cover a name held by a UTF-16 log, a missing folder and a
 * second writer. They share one folder, so cleanup() removes the log between them.
 */
#include "foundation/LogFile.h"
#include "support/TestData.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray UTF16_BOM("\xFF\xFE", 2);

// The texts of the log's lines, after checking that the file is UTF-8
// without a byte-order mark and that every line has its date and time stamp.
QStringList LoggedTexts(const QString& path)
{
    // A broken rule is returned as a one-element list naming it, so the caller's comparison fails
    // and prints the reason. The mark is looked for in the raw bytes because the decoder would
    // drop it.
    const QByteArray bytes = TestData::readAll(path);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {u"<byte-order mark>"_s};
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Assigning to a QString is what runs the decoding, so hasError() has an answer only after
    // this line.
    QString content = decoder.decode(bytes);
    if (decoder.hasError())
        return {u"<not UTF-8>"_s};
    if (!content.endsWith(u"\r\n"_s))
        return {u"<no final CR LF>"_s};
    // Without this the split would add an empty text at the end: "a", CR LF, "b", CR LF must give
    // two lines, not three.
    content.chop(2);
    static const QRegularExpression stamp(u"^(\\d\\d)/(\\d\\d)/(\\d{4}) \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "_s);
    QStringList texts;
    const QStringList lines = content.split(u"\r\n"_s);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = stamp.match(line);
        // A line without a stamp is kept and labelled, so it spoils the comparison instead of
        // vanishing from it.
        texts.append(match.hasMatch() ? line.mid(match.capturedLength()) : u"<no stamp> "_s + line);
    }
    return texts;
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString LogPath() const { return m_dir.filePath(u"ftptrace.log"_s); }

private slots:
    // Runs after each test function and each data row. A log left behind would be appended to by
    // the next one.
    void cleanup()
    {
        QFile::remove(LogPath());
    }

    // Open creates the file at once but writes nothing into it, not even a byte-order mark.
    void newLogStartsEmpty()
    {
        CLogFile log;
        QVERIFY(log.Open(LogPath()));
        QCOMPARE(log.FileName(), LogPath());
        QVERIFY(QFile::exists(LogPath()));
        QCOMPARE(TestData::readAll(LogPath()), QByteArray());
    }

    // A log of an earlier version, in UTF-16, is renamed aside once and
    // never appended to; the new log's first line says where it went.
    void utf16LogIsMovedAsideOnce_data()
    {
        QTest::addColumn<QStringList>("taken"); // names beside the log already there
        QTest::addColumn<QString>("movedTo");
        QTest::newRow("first time") << QStringList() << u"ftptrace.utf16.log"_s;
        QTest::newRow("name taken")
            << QStringList{u"ftptrace.utf16.log"_s} << u"ftptrace.utf16.2.log"_s;
        QTest::newRow("two names taken")
            << QStringList{u"ftptrace.utf16.log"_s, u"ftptrace.utf16.2.log"_s}
            << u"ftptrace.utf16.3.log"_s;
    }

    void utf16LogIsMovedAsideOnce()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, movedTo);
        // The length is given because the text holds NUL bytes, at which a plain C string would
        // end. Ten bytes are the five UTF-16 units o, l, d, CR and LF.
        const QByteArray oldLog = UTF16_BOM + QByteArray("o\0l\0d\0\r\0\n\0", 10);
        QVERIFY(TestData::writeAll(LogPath(), oldLog));
        for (const QString& name : taken)
            QVERIFY(TestData::writeAll(m_dir.filePath(name), "kept"));
        {
            // This scope closes the log before the second Open, which would otherwise be refused
            // as another writer.
            CLogFile log;
            log.SetLogLevel(1);
            QVERIFY(log.Open(LogPath()));
            log.WriteLine(u"新的一行"_s);
        }
        // The second run finds the new UTF-8 log and must append to it without moving it.
        CLogFile again;
        again.SetLogLevel(1);
        QVERIFY(again.Open(LogPath()));
        again.WriteLine(u"again"_s);

        QCOMPARE(TestData::readAll(m_dir.filePath(movedTo)), oldLog);
        for (const QString& name : taken)
            QCOMPARE(TestData::readAll(m_dir.filePath(name)), QByteArray("kept"));
        const QStringList texts = LoggedTexts(LogPath());
        // One note about the move and the two written lines. A second move would leave the first
        // line in another file.
        QCOMPARE(texts.size(), 3);
        QVERIFY2(texts[0].startsWith(u"*** "_s) && texts[0].contains(movedTo) &&
                     texts[0].contains(u"UTF-16"_s),
                 qPrintable(texts[0]));
        QCOMPARE(texts.mid(1), (QStringList{u"新的一行"_s, u"again"_s}));
        // cleanup() removes the log alone, so the files beside it go here and the next row starts
        // with just the names it lists.
        for (const QString& name : taken + QStringList{movedTo})
            QFile::remove(m_dir.filePath(name));
    }

    void lineIsStampedWithLocalDateAndTime()
    {
        CLogFile log;
        QVERIFY(log.Open(LogPath()));
        log.SetLogLevel(1);
        // The exact moment of writing is unknown, so the stamp is held between two clock readings.
        // The stamps have a fixed width, so within a day their text order is their time order.
        const QDateTime before = QDateTime::currentDateTime();
        log.WriteLine(u"*** 標記 ***"_s);
        const QDateTime after = QDateTime::currentDateTime();

        const QString line = QString::fromUtf8(TestData::readAll(LogPath()));
        const auto stampOf = [](const QDateTime& time) {
            return time.toString(u"dd/MM/yyyy hh:mm:ss.zzz "_s);
        };
        QVERIFY2(line >= stampOf(before) + u"*** 標記 ***\r\n"_s, qPrintable(line));
        QVERIFY2(line <= stampOf(after) + u"*** 標記 ***\r\n"_s, qPrintable(line));
        // Twelve is the ten characters of the text plus CR LF, which shows that nothing else was
        // added to the line.
        QCOMPARE(line.size(), stampOf(before).size() + 12);
    }

    // Traces of kind 3 and lines from WriteLine appear from level 1 on. Kinds 0, 1 and 2 need
    // level 3, and level 0 writes nothing at all.
    void logLevelChoosesLines_data()
    {
        QTest::addColumn<int>("logLevel");
        QTest::addColumn<QStringList>("written");

        const QString refused = u"[12] 無法啟動伺服器，通訊埠 21 已被佔用！"_s;
        QTest::newRow("0 none") << 0 << QStringList();
        QTest::newRow("1 errors and markers") << 1 << QStringList{refused, u"marker"_s};
        QTest::newRow("2 same as 1") << 2 << QStringList{refused, u"marker"_s};
        QTest::newRow("3 everything") << 3
                                      << QStringList{u"[12] info"_s, u"[12] USER anna"_s,
                                                     u"[12] 331 Password required"_s, refused, u"marker"_s};
    }

    void logLevelChoosesLines()
    {
        QFETCH(int, logLevel);
        QFETCH(QStringList, written);
        {
            CLogFile log;
            QVERIFY(log.Open(LogPath()));
            log.SetLogLevel(logLevel);
            log.WriteTrace(0, u"[12] info"_s);
            log.WriteTrace(1, u"[12] USER anna"_s);
            log.WriteTrace(2, u"[12] 331 Password required"_s);
            log.WriteTrace(3, u"[12] 無法啟動伺服器，通訊埠 21 已被佔用！"_s);
            log.WriteLine(u"marker"_s);
        }
        // LoggedTexts reports an empty file as lacking its final CR LF, so level 0 is checked on
        // the raw bytes.
        if (written.isEmpty())
            QCOMPARE(TestData::readAll(LogPath()), QByteArray());
        else
            QCOMPARE(LoggedTexts(LogPath()), written);
    }

    void traceTextIsCutAtEachLineBreak()
    {
        CLogFile log;
        QVERIFY(log.Open(LogPath()));
        log.SetLogLevel(3);
        // Only CR LF cuts a text, and each piece gets its own stamp. The lone LF in the next call
        // stays inside its line, and the CR LF at its end leaves an empty piece, which is logged
        // as a stamped empty line.
        log.WriteTrace(0, u"first\r\nsecond"_s);
        log.WriteTrace(3, u"alone\nstays one line\r\n"_s);
        QCOMPARE(LoggedTexts(LogPath()),
                 (QStringList{u"first"_s, u"second"_s, u"alone\nstays one line"_s, QString()}));
    }

    void secondRunAppends()
    {
        {
            CLogFile first;
            QVERIFY(first.Open(LogPath()));
            first.SetLogLevel(1);
            first.WriteLine(u"first run"_s);
            // Writes the closing marker and then closes the file, so the second run's line must
            // follow that marker directly.
            first.CloseAtProgramEnd();
            first.WriteLine(u"after the end"_s); // closed: nothing more
        }
        CLogFile second;
        QVERIFY(second.Open(LogPath()));
        second.SetLogLevel(1);
        second.WriteLine(u"second run"_s);
        QCOMPARE(LoggedTexts(LogPath()),
                 (QStringList{u"first run"_s, u"*** 程式結束 ***"_s, u"second run"_s}));
    }

    void clearStartsAnewWithMarker()
    {
        CLogFile log;
        QVERIFY(log.Open(LogPath()));
        log.SetLogLevel(3);
        log.WriteTrace(0, u"old line"_s);
        // The old line is gone, the marker is the first line of the emptied file, and the log
        // stays open for the next trace.
        QVERIFY(log.Clear());
        log.WriteTrace(0, u"new line"_s);
        QCOMPARE(LoggedTexts(LogPath()), (QStringList{u"*** 清除紀錄檔 ***"_s, u"new line"_s}));
    }

    void clearOfLogNeverOpenedFails()
    {
        // With no earlier Open there is no file name, so Clear fails with the error text of Open
        // around an empty name.
        CLogFile log;
        log.SetLogLevel(3);
        QVERIFY(!log.Clear());
        QCOMPARE(log.ErrorText(), u"無法建立或開啟檔案: ''"_s);
        QCOMPARE(CLogFile::ErrorTitle(), u"Error in CLogFile::Open()"_s);
    }

    void openFailureIsReported()
    {
        // Open does not create the missing folder. Writing after the failure must do nothing, even
        // at the highest level used here.
        const QString path = m_dir.filePath(u"missing/ftptrace.log"_s);
        CLogFile log;
        QVERIFY(!log.Open(path));
        QCOMPARE(log.ErrorText(), u"無法建立或開啟檔案: '%1'"_s.arg(path));
        log.SetLogLevel(3);
        log.WriteLine(u"nowhere"_s);
        QVERIFY(!QFile::exists(path));
    }

    void openLogRefusesAnotherWriter()
    {
        CLogFile owner;
        QVERIFY(owner.Open(LogPath()));
        // A log that is open shuts out a second CLogFile, even in the same process.
        CLogFile intruder;
        QVERIFY(!intruder.Open(LogPath()));
        QCOMPARE(intruder.ErrorText(), u"無法建立或開啟檔案: '%1'"_s.arg(LogPath()));

        QVERIFY(owner.Open(m_dir.filePath(u"other.log"_s))); // closes the first file
        // The name is free once its owner has opened another file, and a successful Open clears
        // the earlier error text.
        QVERIFY(intruder.Open(LogPath()));
        QCOMPARE(intruder.ErrorText(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
