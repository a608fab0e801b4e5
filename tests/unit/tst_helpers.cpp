#include "foundation/AppDirectory.h"
#include "foundation/ByteSize.h"
#include "foundation/FileHelpers.h"
#include "foundation/StringHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void splitString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<int>("result");

        QTest::newRow("PORT argument") << u"192,168,0,1,7,138"_s << QChar(u',')
                                       << QStringList{u"192"_s, u"168"_s, u"0"_s, u"1"_s, u"7"_s, u"138"_s} << 7;
        QTest::newRow("empty text gives one empty part") << QString() << QChar(u',') << QStringList{QString()} << 2;
        QTest::newRow("parts are trimmed") << u" a\t; b ;c\r\n"_s << QChar(u';')
                                           << QStringList{u"a"_s, u"b"_s, u"c"_s} << 4;
        QTest::newRow("empty parts are kept") << u",x,"_s << QChar(u',')
                                              << QStringList{QString(), u"x"_s, QString()} << 4;
        QTest::newRow("no separator") << u"abc"_s << QChar(u',') << QStringList{u"abc"_s} << 2;
    }

    void splitString()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QFETCH(QStringList, parts);
        QFETCH(int, result);
        QStringList out{u"kept"_s};
        QCOMPARE(SplitString(text, separator, out), result);
        QCOMPARE(out, QStringList{u"kept"_s} + parts); // appends, never replaces
    }

    // Eight characters are tested at a time, the rest one by one: the
    // character that is not printable ASCII sits in either part.
    void printableAscii_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("printable");
        const QString sixteen = u"RETR small/f0001"_s;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("short") << u"200 OK"_s << true;
        QTest::newRow("space to tilde") << u" !09AZaz~"_s << true;
        QTest::newRow("long") << u"150 Opening BINARY mode data connection for small/f0001.bin (4096 Bytes)."_s
                              << true;
        QTest::newRow("tab") << u"a	b"_s << false;
        const QList<std::pair<const char*, char16_t>> others = {
            {"NUL", 0x00}, {"unit separator", 0x1F}, {"DEL", 0x7F}, {"C1", 0x85}, {"e acute", 0xE9},
            {"CJK", 0x4E2D}, {"line separator", 0x2028}, {"surrogate", 0xD800}, {"last unit", 0xFFFF}};
        for (const auto& [name, unit] : others) {
            for (const qsizetype at : {qsizetype(0), qsizetype(7), qsizetype(8), qsizetype(15), qsizetype(16)}) {
                QString text = sixteen + u"x"_s;
                text[at] = QChar(unit);
                QTest::addRow("%s at %d", name, int(at)) << text << false;
            }
        }
    }

    void printableAscii()
    {
        QFETCH(QString, text);
        QFETCH(bool, printable);
        QByteArray bytes(text.size(), '\0');
        QCOMPARE(IsPrintableAscii(text), printable);
        QCOMPARE(CopyPrintableAscii(text, bytes.data()), printable);
        if (printable)
            QCOMPARE(bytes, text.toLatin1());
    }

    void fileExists()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"a.txt"_s);
        QFile(file).open(QIODevice::WriteOnly);
        const QString missing = dir.filePath(u"none"_s);

        QVERIFY(FileExists(file, false));
        QVERIFY(!FileExists(file, true));
        QVERIFY(FileExists(dir.path(), true));
        QVERIFY(!FileExists(dir.path(), false));
        QVERIFY(!FileExists(missing, false));
        QVERIFY(!FileExists(missing, true));
    }

    void createDirectoryPathMakesEveryLevel()
    {
        QTemporaryDir dir;
        const QString deep = dir.filePath(u"a/b/c"_s);
        QVERIFY(CreateDirectoryPath(deep));
        QVERIFY(QFileInfo(deep).isDir());
    }

    void createDirectoryPathReportsOnlyTheLastCreation()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath(u"a"_s);
        QVERIFY(QDir().mkdir(existing));
        QVERIFY(!CreateDirectoryPath(existing));

        const QString withSlash = dir.filePath(u"x/y/"_s);
        QVERIFY(!CreateDirectoryPath(withSlash));
        QVERIFY(QFileInfo(withSlash).isDir());

        QVERIFY(!CreateDirectoryPath(QString()));
    }

    void appDirectory()
    {
        qunsetenv("TARVEX_DATA_DIR");
        SetAppDirectoryOverride(QString());
        QCOMPARE(GetAppDirectory(), QCoreApplication::applicationDirPath() + u'/');

        QTemporaryDir fromEnvironment;
        qputenv("TARVEX_DATA_DIR", fromEnvironment.path().toUtf8());
        QCOMPARE(GetAppDirectory(), fromEnvironment.path() + u'/');

        QTemporaryDir fromOption;
        SetAppDirectoryOverride(fromOption.path() + u'/');
        QCOMPARE(GetAppDirectory(), fromOption.path() + u'/'); // wins over the variable

        SetAppDirectoryOverride(QString());
        QCOMPARE(GetAppDirectory(), fromEnvironment.path() + u'/');
        qunsetenv("TARVEX_DATA_DIR");
    }

    void appDirectoryOverrideIsMadeAbsolute()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString expected = QDir::currentPath() + u"/data/"_s;
        SetAppDirectoryOverride(u"data"_s);
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(GetAppDirectory(), expected);
        SetAppDirectoryOverride(QString());
    }

    void formatByteSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero") << qint64(0) << u"0 bytes"_s;
        QTest::newRow("532") << qint64(532) << u"532 bytes"_s;
        QTest::newRow("below 1 KB") << qint64(1023) << u"1023 bytes"_s;
        QTest::newRow("1 KB") << qint64(1024) << u"1.00 KB"_s;
        QTest::newRow("1340 cut, not rounded") << qint64(1340) << u"1.30 KB"_s;
        QTest::newRow("just below 10 KB") << qint64(10239) << u"9.99 KB"_s;
        QTest::newRow("10 KB") << qint64(10240) << u"10.0 KB"_s;
        QTest::newRow("23506 cut, not rounded") << qint64(23506) << u"22.9 KB"_s;
        QTest::newRow("just below 100 KB") << qint64(102399) << u"99.9 KB"_s;
        QTest::newRow("100 KB") << qint64(102400) << u"100 KB"_s;
        QTest::newRow("152 KB") << qint64(152 * 1024 + 1023) << u"152 KB"_s;
        QTest::newRow("999 KB") << qint64(999 * 1024 + 1023) << u"999 KB"_s;
        QTest::newRow("1000 KB moves on") << qint64(1000 * 1024) << u"0.97 MB"_s;
        QTest::newRow("1023 KB") << qint64(1023 * 1024) << u"0.99 MB"_s;
        QTest::newRow("1 MB") << qint64(1024 * 1024) << u"1.00 MB"_s;
        QTest::newRow("1.52 MB") << qint64(1593836) << u"1.52 MB"_s;
        QTest::newRow("a byte short of 1.52 MB") << qint64(1593835) << u"1.51 MB"_s;
        QTest::newRow("2400016") << qint64(2400016) << u"2.28 MB"_s;
        QTest::newRow("15.2 MB") << qint64(15938356) << u"15.2 MB"_s;
        QTest::newRow("2400000000") << qint64(2400000000) << u"2.23 GB"_s;
        QTest::newRow("1 TB") << (qint64(1) << 40) << u"1.00 TB"_s;
        QTest::newRow("1000 TB") << (qint64(1000) << 40) << u"0.97 PB"_s;
        QTest::newRow("largest count") << std::numeric_limits<qint64>::max() << u"7.99 EB"_s;
    }

    void formatByteSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FormatByteSize(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
