// The pure parts of the SITE commands and the extensions: the checksum, the
// XCRC argument and the word split of SITE arguments.
#include "ftp/Crc32.h"
#include "ftp/Extensions.h"
#include "ftp/SiteArguments.h"
#include "support/TestData.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Bytes that differ from block to block, so that a block read twice or
// skipped changes the checksum.
QByteArray PatternBytes(qsizetype nSize)
{
    // Left uninitialized because the loop below sets every byte.
    QByteArray bytes(nSize, Qt::Uninitialized);
    // A period of 251 divides no power of two, so blocks of such a size begin at different points
    // of the pattern.
    for (qsizetype i = 0; i < nSize; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

} // namespace

class TestSiteExtensions : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class; those that use pattern.bin write it anew first.
    QTemporaryDir m_dir;

private slots:
    // Expected values from other CRC-32 implementations (zlib's crc32).
    void crcOfKnownTexts_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
        QTest::newRow("empty") << QByteArray() << 0u;
        QTest::newRow("one byte") << QByteArray("a") << 0xE8B7BE43u;
        QTest::newRow("sentence") << QByteArray("The quick brown fox jumps over the lazy dog") << 0x414FA339u;
    }

    // Computes each checksum in one call and again byte by byte, so the state carried from one Add
    // to the next is tested as well.
    void crcOfKnownTexts()
    {
        QFETCH(QByteArray, data);
        CCrc32 whole;
        whole.Add(data);
        QTEST(whole.Value(), "crc");

        CCrc32 pieces;
        for (const char byte : std::as_const(data))
            pieces.Add(QByteArrayView(&byte, 1));
        QTEST(pieces.Value(), "crc");
    }

    void crcOfFile_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("empty file") << qsizetype(0) << 0u;
        // The 17 extra bytes force a short third read after two full blocks.
        QTest::newRow("two blocks and a piece") << qsizetype(2 * CRC_FILE_BLOCK_SIZE + 17) << 0x55B2CEB3u;
    }

    void crcOfFile()
    {
        QFETCH(qsizetype, size);
        const QString path = m_dir.filePath(u"pattern.bin"_s);
        QVERIFY(TestData::writeAll(path, PatternBytes(size)));
        QTEST(FileCrc32(path).value(), "crc");
    }

    // A file that cannot be read yields a value of 0, not an empty result. That equals the
    // checksum of an empty file, so a caller cannot tell the two apart.
    void crcOfUnreadableFileIsZero()
    {
        QCOMPARE(FileCrc32(m_dir.filePath(u"missing.bin"_s)).value(), 0u);
    }

    // Asked before each block: a refusal before the second block ends it.
    void crcStopsBetweenBlocks()
    {
        const QString path = m_dir.filePath(u"pattern.bin"_s);
        QVERIFY(TestData::writeAll(path, PatternBytes(2 * CRC_FILE_BLOCK_SIZE)));
        int nAsked = 0;
        // The callback answers true at the first question (1 < 2) and false at the second (2 < 2).
        // The empty result means stopped, which differs from the 0 of an unreadable file.
        QVERIFY(!FileCrc32(path, [&nAsked] { return ++nAsked < 2; }).has_value());
        QCOMPARE(nAsked, 2);
    }

    // The hexadecimal number is in upper case and not padded to eight digits: 0x00ABCDEF gives
    // ABCDEF, and zero keeps a single digit.
    void xcrcReplyHasNoLeadingZeros()
    {
        QCOMPARE(XcrcReply(0xCBF43926u), u"250 CBF43926"_s);
        QCOMPARE(XcrcReply(0x00ABCDEFu), u"250 ABCDEF"_s);
        QCOMPARE(XcrcReply(0), u"250 0"_s);
    }

    // Without a quote the whole argument is the name, less trailing white space. With one, the
    // name runs from the first quote to the next or to the end, and text outside is ignored.
    void xcrcFileName_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"a.txt"_s << u"a.txt"_s;
        QTest::newRow("trailing white space") << u"a b.txt \t "_s << u"a b.txt"_s;
        QTest::newRow("leading space kept") << u" a.txt"_s << u" a.txt"_s;
        QTest::newRow("quoted with positions") << u"\"a b.txt\" 0 100"_s << u"a b.txt"_s;
        QTest::newRow("text before the quote") << u"x \"dir/a.txt\""_s << u"dir/a.txt"_s;
        QTest::newRow("no closing quote") << u"\"a b.txt"_s << u"a b.txt"_s;
        // A null QString compares equal to an empty one, so this row accepts either.
        QTest::newRow("empty quotes") << u"\"\" 5"_s << QString();
    }

    void xcrcFileName()
    {
        QFETCH(QString, argument);
        QTEST(XcrcFileName(argument), "name");
    }

    // The result has exactly as many entries as were asked for, four here: short input is filled
    // up with empty words, and surplus words are dropped.
    void siteWords_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("all given") << u"bob C:\\Data data x-x-x-"_s
                                   << QStringList{u"bob"_s, u"C:\\Data"_s, u"data"_s, u"x-x-x-"_s};
        QTest::newRow("missing words are empty")
            << u"bob"_s << QStringList{u"bob"_s, QString(), QString(), QString()};
        QTest::newRow("runs of spaces separate as one")
            << u" bob  data "_s << QStringList{u"bob"_s, u"data"_s, QString(), QString()};
        QTest::newRow("words beyond are dropped")
            << u"a b c d e f"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    }

    void siteWords()
    {
        QFETCH(QString, argument);
        QTEST(SiteWords(argument, 4), "words");
    }

    // Every plus is replaced, including one that belongs to the name: a+b becomes "a b".
    void siteFolderTurnsPlusIntoSpace()
    {
        QCOMPARE(SiteFolder(u"/srv/Program+Files/a+b"_s), u"/srv/Program Files/a b"_s);
    }
};

QTEST_GUILESS_MAIN(TestSiteExtensions)
#include "tst_siteextensions.moc"
