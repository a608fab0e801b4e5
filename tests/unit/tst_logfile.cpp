#include "foundation/LogFile.h"
#include "support/TestData.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray BOM("\xFF\xFE", 2);

// The texts of the log's lines, after checking the byte-order mark and the
// date and time stamp of every line.
QStringList LoggedTexts(const QString& path)
{
    const QByteArray bytes = TestData::readAll(path);
    if (!bytes.startsWith(BOM))
        return {u"<no byte-order mark>"_s};
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    QString content = decoder.decode(bytes.mid(2));
    if (!content.endsWith(u"\r\n"_s))
        return {u"<no final CR LF>"_s};
    content.chop(2);
    static const QRegularExpression stamp(u"^(\\d\\d)/(\\d\\d)/(\\d{4}) \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "_s);
    QStringList texts;
    const QStringList lines = content.split(u"\r\n"_s);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = stamp.match(line);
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
    void cleanup()
    {
        QFile::remove(LogPath());
    }

    void newLogStartsWithByteOrderMark()
    {
        CLogFile log;
        QVERIFY(log.Open(LogPath()));
        QCOMPARE(log.FileName(), LogPath());
        QCOMPARE(TestData::readAll(LogPath()), BOM);
    }

    void lineIsStampedWithLocalDateAndTime()
    {
        CLogFile log;
        QVERIFY(log.Open(LogPath()));
        log.SetLogLevel(1);
        const QDateTime before = QDateTime::currentDateTime();
        log.WriteLine(u"*** 標記 ***"_s);
        const QDateTime after = QDateTime::currentDateTime();

        QStringDecoder decoder(QStringDecoder::Utf16LE);
        const QString line = decoder.decode(TestData::readAll(LogPath()).mid(2));
        const auto stampOf = [](const QDateTime& time) {
            return time.toString(u"dd/MM/yyyy hh:mm:ss.zzz "_s);
        };
        QVERIFY2(line >= stampOf(before) + u"*** 標記 ***\r\n"_s, qPrintable(line));
        QVERIFY2(line <= stampOf(after) + u"*** 標記 ***\r\n"_s, qPrintable(line));
        QCOMPARE(line.size(), stampOf(before).size() + 12);
    }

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
        if (written.isEmpty())
            QCOMPARE(TestData::readAll(LogPath()), BOM);
        else
            QCOMPARE(LoggedTexts(LogPath()), written);
    }

    void traceTextIsCutAtEachLineBreak()
    {
        CLogFile log;
        QVERIFY(log.Open(LogPath()));
        log.SetLogLevel(3);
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
        QVERIFY(log.Clear());
        log.WriteTrace(0, u"new line"_s);
        QCOMPARE(LoggedTexts(LogPath()), (QStringList{u"*** 清除紀錄檔 ***"_s, u"new line"_s}));
    }

    void clearOfLogNeverOpenedFails()
    {
        CLogFile log;
        log.SetLogLevel(3);
        QVERIFY(!log.Clear());
        QCOMPARE(log.ErrorText(), u"無法建立或開啟檔案: ''"_s);
        QCOMPARE(CLogFile::ErrorTitle(), u"Error in CLogFile::Open()"_s);
    }

    void openFailureIsReported()
    {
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
        CLogFile intruder;
        QVERIFY(!intruder.Open(LogPath()));
        QCOMPARE(intruder.ErrorText(), u"無法建立或開啟檔案: '%1'"_s.arg(LogPath()));

        QVERIFY(owner.Open(m_dir.filePath(u"other.log"_s))); // closes the first file
        QVERIFY(intruder.Open(LogPath()));
        QCOMPARE(intruder.ErrorText(), QString());
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
