/*
 * Exercises CStdioFileEx, a text file class that reads and writes lines as UTF-16 or in an 8-bit
 * code page. Reading tests put exact bytes on disk and collect lines through ReadAllLines; writing
 * tests go the other way and compare the bytes after Close. A byte-order mark decides the form
 * when reading, modeWriteUtf16 when writing, and SetCodePage after Open selects the conversion for
 * 8-bit text. The remaining tests cover open flags, error numbers, sharing and failed writes.
 * Files lie in a temporary folder made by each test, and cleanup() resets the global ANSI code
 * page.
 */
#include "foundation/CodePage.h"
#include "foundation/StdioFileEx.h"
#include "support/FileSizeLimit.h"
#include "support/TestData.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

// Returns a marker line if the file does not open, because QVERIFY cannot be used in a function
// that returns a value; the marker then fails the caller's comparison.
QStringList ReadAllLines(const QString& path, int codePage, bool* unicode = nullptr)
{
    CStdioFileEx file;
    if (!file.Open(path, CStdioFileEx::modeRead))
        return {u"<open failed>"_s};
    file.SetCodePage(codePage);
    // The form is already known after Open, before any line has been read.
    if (unicode)
        *unicode = file.IsUnicodeText();
    QStringList lines;
    QString line;
    // The return value signals the end, not the text: an empty line gives true with an empty
    // string.
    while (file.ReadString(line))
        lines << line;
    return lines;
}

} // namespace

class TestStdioFileEx : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetAnsiCodePage(QString()); }

    // The same text as UTF-16 with a byte-order mark and as UTF-8 without
    // one (code page 65001) gives the same lines.
    void readsLinesOfBothForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("CR LF") << u"first\r\n中文 second\r\n"_s << QStringList{u"first"_s, u"中文 second"_s};
        QTest::newRow("LF") << u"a\nb\n"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("last line without end") << u"a\r\nb"_s << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("empty lines") << u"\r\n\r\nx\r\n"_s << QStringList{QString(), QString(), u"x"_s};
        // Only a line feed ends a line, so a CR in the middle stays part of the text.
        QTest::newRow("lone CR is no line end") << u"a\rb\n"_s << QStringList{u"a\rb"_s};
        // A CR that closes the last line is removed even though no LF follows.
        QTest::newRow("CR at the end is removed") << u"a\r"_s << QStringList{u"a"_s};
        QTest::newRow("empty file") << QString() << QStringList{};
    }

    void readsLinesOfBothForms()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString utf16 = dir.filePath(u"utf16.txt"_s);
        const QString utf8 = dir.filePath(u"utf8.txt"_s);
        QVERIFY(TestData::writeAll(utf16, TestData::utf16WithBom(text)));
        QVERIFY(TestData::writeAll(utf8, text.toUtf8()));

        bool unicode = false;
        // The ANSI code page is passed on purpose: the byte-order mark takes precedence over it.
        QCOMPARE(ReadAllLines(utf16, CStdioFileEx::CodePageAnsi, &unicode), lines);
        QVERIFY(unicode);
        QCOMPARE(ReadAllLines(utf8, CStdioFileEx::CodePageUtf8, &unicode), lines);
        QVERIFY(!unicode);
    }

    // A line feed byte inside a UTF-16 code unit (U+0A41 is 41 0A) ends no line.
    void utf16LineEndsOnlyAtLineFeedUnits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        // The added z is half a code unit at the end of the file. It is dropped, and the last line
        // is still y.
        QVERIFY(TestData::writeAll(path, TestData::utf16WithBom(u"\u0A41x\r\ny"_s) + 'z'));
        QCOMPARE(ReadAllLines(path, CStdioFileEx::CodePageAnsi), (QStringList{u"\u0A41x"_s, u"y"_s}));
    }

    void eightBitFileInItsCodePage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"big5.txt"_s);
        // In Big5, A4 A4 is 中 and A4 E5 is 文.
        QVERIFY(TestData::writeAll(path, "\xA4\xA4\xA4\xE5\r\nok\r\n"));
        const QStringList expected{u"中文"_s, u"ok"_s};
        QCOMPARE(ReadAllLines(path, 950), expected);
        // The first read named code page 950 directly; this one reaches the same conversion
        // through the global ANSI setting.
        QVERIFY(SetAnsiCodePage(u"BIG5"_s));
        QCOMPARE(ReadAllLines(path, CStdioFileEx::CodePageAnsi), expected);
    }

    void invalidUtf8BecomesReplacementCharacter()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        // The literal is split because b is a hexadecimal digit and would otherwise be taken into
        // the \xFF escape.
        QVERIFY(TestData::writeAll(path, "a\xFF" "b\n"));
        QCOMPARE(ReadAllLines(path, CStdioFileEx::CodePageUtf8), QStringList{u"a\uFFFDb"_s});
    }

    // ReadString still consumes the line and returns true, but leaves the caller's string alone.
    // The second call returning false shows that the line was used up.
    void unknownCodePageLeavesTheLineAsItWas()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        QVERIFY(TestData::writeAll(path, "text\n"));
        CStdioFileEx file;
        QVERIFY(file.Open(path, CStdioFileEx::modeRead));
        file.SetCodePage(12345);
        QString line = u"unchanged"_s;
        QVERIFY(file.ReadString(line));
        QCOMPARE(line, u"unchanged"_s);
        QVERIFY(!file.ReadString(line));
    }

    // An 8-bit line longer than 4095 bytes comes back in pieces; a piece
    // never ends inside a multi-byte character.
    void longLinesComeInPieces_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");

        const QString a4095(4095, u'a');
        // The limit includes the line feed: 4094 + 1 = 4095 bytes just fit into one piece.
        QTest::newRow("4094 bytes and LF") << QByteArray(4094, 'a') + "\n" << QStringList{QString(4094, u'a')};
        // The text alone fills the piece, so the line end is read by itself and comes back as an
        // extra empty line.
        QTest::newRow("4095 bytes, then the line end") << QByteArray(4095, 'a') + "\r\n"
                                                       << QStringList{a4095, QString()};
        // 4095 + 905 = 5000; the line feed ends the second piece.
        QTest::newRow("5000 bytes") << QByteArray(5000, 'a') + "\nb\n"
                                    << QStringList{a4095, QString(905, u'a'), u"b"_s};
        // Only the first of the three bytes of 中 would still fit as byte 4095. It is held back,
        // and the whole character opens the next piece.
        QTest::newRow("character across the cut") << QByteArray(4094, 'a') + "\xE4\xB8\xAD" "b\n"
                                                  << QStringList{QString(4094, u'a'), u"中b"_s};
        // The CR is byte 4095 and is removed from the end of the first piece; the LF left over
        // gives an empty line.
        QTest::newRow("CR LF across the cut") << QByteArray(4094, 'a') + "\r\n"
                                              << QStringList{QString(4094, u'a'), QString()};
    }

    void longLinesComeInPieces()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"long.txt"_s);
        QVERIFY(TestData::writeAll(path, bytes));
        QCOMPARE(ReadAllLines(path, CStdioFileEx::CodePageUtf8), lines);
    }

    // The first round creates the file and the second appends to it. The mark must appear only at
    // the very start, neither again on reopening nor before the second WriteString of a round.
    void writesUtf16WithOneByteOrderMark()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log.txt"_s);
        const unsigned appendFlags = CStdioFileEx::modeWrite | CStdioFileEx::modeCreate
            | CStdioFileEx::modeNoTruncate | CStdioFileEx::modeWriteUtf16;
        for (const QString& text : {u"中 one\r\n"_s, u"two\r\n"_s}) {
            CStdioFileEx file;
            QVERIFY(file.Open(path, appendFlags));
            // modeNoTruncate keeps the old text, so the position is moved behind it before
            // anything is written.
            QVERIFY(file.SeekToEnd());
            QVERIFY(file.WriteString(text.left(2)));
            QVERIFY(file.WriteString(text.mid(2)));
            QVERIFY(file.Close());
        }
        QCOMPARE(TestData::readAll(path), TestData::utf16WithBom(u"中 one\r\ntwo\r\n"_s));
    }

    void writesEightBitText_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("CP950") << 950 << u"中文\r\n"_s << QByteArray("\xA4\xA4\xA4\xE5\r\n");
        // Each character the code page lacks becomes one #. The emoji takes two UTF-16 units but
        // still gives a single #.
        QTest::newRow("CP950 unmappable") << 950 << u"a\u00E9😀b"_s << QByteArray("a##b");
        QTest::newRow("UTF-8") << int(CStdioFileEx::CodePageUtf8) << u"\u00E9中😀"_s
                               << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
        // A question mark in the text is an ordinary character and stays as it is, unlike the #
        // put in for unmappable ones.
        QTest::newRow("ANSI") << int(CStdioFileEx::CodePageAnsi) << u"中?"_s << QByteArray("\xA4\xA4?");
    }

    void writesEightBitText()
    {
        QFETCH(int, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // Matters for the ANSI row only; the other rows name their code page themselves.
        QVERIFY(SetAnsiCodePage(u"BIG5"_s));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        CStdioFileEx file;
        QVERIFY(file.Open(path, CStdioFileEx::modeWrite | CStdioFileEx::modeCreate));
        file.SetCodePage(codePage);
        QVERIFY(file.WriteString(text));
        QVERIFY(file.Close());
        // Read only after Close, when buffered text has reached the disk.
        QCOMPARE(TestData::readAll(path), bytes);
    }

    // The same object is opened twice, with a Close in between. With modeNoTruncate the three
    // bytes of "old" remain; without it modeCreate empties the file at once, before any write.
    void createEmptiesUnlessNoTruncate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        QVERIFY(TestData::writeAll(path, "old"));
        CStdioFileEx file;
        QVERIFY(file.Open(path, CStdioFileEx::modeWrite | CStdioFileEx::modeCreate | CStdioFileEx::modeNoTruncate));
        QCOMPARE(file.GetLength(), 3);
        QVERIFY(file.Close());
        QVERIFY(file.Open(path, CStdioFileEx::modeWrite | CStdioFileEx::modeCreate));
        QCOMPARE(file.GetLength(), 0);
    }

    // Paths are relative because the temporary folder exists only once the test itself runs. The
    // casts give each value exactly the type of its column, which QFETCH requires.
    void openFailuresReportErrno_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<unsigned>("flags");
        QTest::addColumn<int>("expectedErrno");

        QTest::newRow("missing file") << u"missing.txt"_s << unsigned(CStdioFileEx::modeRead) << ENOENT;
        // modeWrite alone does not create a file, so a missing one is an error.
        QTest::newRow("write without create") << u"missing.txt"_s << unsigned(CStdioFileEx::modeWrite) << ENOENT;
        QTest::newRow("folder read") << u"folder"_s << unsigned(CStdioFileEx::modeRead) << EISDIR;
        QTest::newRow("folder write") << u"folder"_s << unsigned(CStdioFileEx::modeWrite) << EISDIR;
    }

    void openFailuresReportErrno()
    {
        QFETCH(QString, relativePath);
        QFETCH(unsigned, flags);
        QFETCH(int, expectedErrno);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
        CStdioFileEx file;
        int error = 0;
        QVERIFY(!file.Open(dir.filePath(relativePath), flags, &error));
        QCOMPARE(error, expectedErrno);
        // A failed Open leaves the object closed.
        QVERIFY(!file.IsOpen());
    }

    // The refusal applies even between two objects of one process, and it is reported at once
    // instead of waiting. Closing the first holder releases the file for the second.
    void shareDenyWriteRefusesASecondHolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"log.txt"_s);
        const unsigned flags = CStdioFileEx::modeWrite | CStdioFileEx::modeCreate
            | CStdioFileEx::modeNoTruncate | CStdioFileEx::shareDenyWrite;
        CStdioFileEx first;
        QVERIFY(first.Open(path, flags));
        CStdioFileEx second;
        int error = 0;
        QVERIFY(!second.Open(path, flags, &error));
        QCOMPARE(error, EWOULDBLOCK);
        QVERIFY(first.Close());
        QVERIFY(second.Open(path, flags));
    }

    void failedWriteIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        CStdioFileEx file;
        QVERIFY(file.Open(path, CStdioFileEx::modeWrite | CStdioFileEx::modeCreate | CStdioFileEx::modeWriteUtf16));
        // Declared after the file and folder objects, so the limit is lifted before they are
        // destroyed.
        ScopedFileSizeLimit limit(16);
        // 65536 characters make 131072 bytes in UTF-16, far above the limit of 16.
        const QString text(64 * 1024, u'x');
        // With buffering, the error may appear in WriteString or only in Flush; either one counts.
        const bool written = file.WriteString(text) && file.Flush();
        QVERIFY(!written);
        // The failure sticks to the open file: a later short write is refused as well, and Close
        // returns false, so a caller that checks only Close still learns of the loss.
        QVERIFY(file.HasFailed());
        QVERIFY(!file.WriteString(u"more"_s));
        QVERIFY(!file.Close());
    }
};

QTEST_GUILESS_MAIN(TestStdioFileEx)
#include "tst_stdiofileex.moc"
