/*
 * Exercises the conversions between QString and the bytes of one process-wide code page, which
 * SetAnsiCodePage selects and the ToAnsiString and FromAnsiString calls then use. Each test sets
 * the page it needs first, converts, and compares with bytes written out by hand, so a wrong table
 * or a wrong page shows up as a mismatch. The UTF-8 and UTF-16 helpers take no page and are
 * checked separately. Because the selected page outlives a test, cleanup puts the default back.
 * The last test switches the page while a second thread converts.
 */
#include "foundation/CodePage.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

class TestCodePage : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and every data row, so no row starts with the
    // page of the one before.
    void cleanup()
    {
        // Unset before the reset below, so that the default is not chosen under the LC_ALL that
        // cLocaleMeansUtf8 sets.
        qunsetenv("LC_ALL");
        SetAnsiCodePage(QString());
    }

    void cLocaleMeansUtf8()
    {
        qputenv("LC_ALL", "C");
        // A null name is a valid request for the default, not an error; under the C locale that is
        // UTF-8 rather than plain ASCII, so U+4E2D still converts, to E4 B8 AD.
        QVERIFY(SetAnsiCodePage(QString()));
        QCOMPARE(AnsiCodePage(), u"UTF-8"_s);
        QCOMPARE(ToAnsiString(u"中"_s), QByteArray("\xE4\xB8\xAD"));
    }

    void unknownNameKeepsTheCodePage()
    {
        // Starts from a page that is not the default: a failed call that fell back to UTF-8 would
        // give E4 B8 AD below instead of A4 A4.
        QVERIFY(SetAnsiCodePage(u"BIG5"_s));
        QVERIFY(!SetAnsiCodePage(u"NO-SUCH-CHARSET"_s));
        QVERIFY(!SetAnsiCodePage(u"中文"_s)); // iconv would read this as "the locale's"
        QVERIFY(!SetAnsiCodePage(u"//"_s));
        QCOMPARE(AnsiCodePage(), u"BIG5"_s);
        QCOMPARE(ToAnsiString(u"中"_s), QByteArray("\xA4\xA4"));
    }

    void asciiCompatibleCodePages_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("UTF-8") << u"UTF-8"_s << true;
        QTest::newRow("BIG5") << u"BIG5"_s << true;
        QTest::newRow("CP1252") << u"CP1252"_s << true;
        // Two bytes per character: the eight characters of the reply below would become sixteen
        // bytes.
        QTest::newRow("UTF-16LE") << u"UTF-16LE"_s << false;
        QTest::newRow("EBCDIC") << u"IBM037"_s << false;
    }

    // What decides whether a plain ASCII reply may skip the conversion.
    void asciiCompatibleCodePages()
    {
        QFETCH(QString, codePage);
        QVERIFY(SetAnsiCodePage(codePage));
        QTEST(IsAnsiCodePageAsciiCompatible(), "compatible");
        // Ties the answer to the real conversion: both sides must be true or both false.
        QCOMPARE(ToAnsiString(u"200 OK\r\n"_s) == "200 OK\r\n", IsAnsiCodePageAsciiCompatible());
    }

    void ansiConversions_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("BIG5") << u"BIG5"_s << u"中文 ok"_s << QByteArray("\xA4\xA4\xA4\xE5 ok");
        QTest::newRow("CP950") << u"CP950"_s << u"中文"_s << QByteArray("\xA4\xA4\xA4\xE5");
        QTest::newRow("CP1252") << u"CP1252"_s << u"café €"_s << QByteArray("caf\xE9 \x80");
        QTest::newRow("UTF-8") << u"UTF-8"_s << u"café 中"_s << QByteArray("caf\xC3\xA9 \xE4\xB8\xAD");
        // Neither the case nor the missing hyphen may matter in a name.
        QTest::newRow("utf8 spelled lower case") << u"utf8"_s << u"é"_s << QByteArray("\xC3\xA9");
        QTest::newRow("empty") << u"BIG5"_s << QString() << QByteArray();
    }

    void ansiConversions()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QVERIFY(SetAnsiCodePage(codePage));
        QCOMPARE(ToAnsiString(text), bytes);
        QCOMPARE(FromAnsiString(bytes), text);
    }

    void unmappableCharacterBecomesQuestionMark_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("BIG5 has no e-acute") << u"BIG5"_s << u"a\u00E9b"_s << QByteArray("a?b");
        QTest::newRow("CP1252 has no CJK") << u"CP1252"_s << u"x中y"_s << QByteArray("x?y");
        // The emoji takes two UTF-16 units, yet must give one question mark, not two.
        QTest::newRow("a pair is one character") << u"CP1252"_s << u"a😀b"_s << QByteArray("a?b");
        QTest::newRow("unpaired surrogate") << u"CP1252"_s << (u"a"_s + QChar(0xD800) + u"b"_s)
                                            << QByteArray("a?b");
    }

    void unmappableCharacterBecomesQuestionMark()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QVERIFY(SetAnsiCodePage(codePage));
        QCOMPARE(ToAnsiString(text), bytes);
    }

    void invalidBytesBecomeReplacementCharacters_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        // The literal is split because a hex escape would otherwise take the following b as
        // another digit.
        QTest::newRow("BIG5 invalid lead byte") << u"BIG5"_s << QByteArray("a\xFF" "b") << u"a\uFFFDb"_s;
        QTest::newRow("BIG5 cut character") << u"BIG5"_s << QByteArray("a\xA4") << u"a\uFFFD"_s;
        QTest::newRow("UTF-8 stray continuation") << u"UTF-8"_s << QByteArray("a\x80" "b") << u"a\uFFFDb"_s;
    }

    void invalidBytesBecomeReplacementCharacters()
    {
        QFETCH(QString, codePage);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QVERIFY(SetAnsiCodePage(codePage));
        QCOMPARE(FromAnsiString(bytes), text);
    }

    void conversionsStopAtNul()
    {
        QVERIFY(SetAnsiCodePage(u"BIG5"_s));
        const QString text = u"ab"_s + QChar(0) + u"cd"_s;
        // The length is given because the constructor would otherwise stop at the NUL itself.
        const QByteArray bytes("ab\0cd", 5);
        QCOMPARE(ToAnsiString(text), QByteArray("ab"));
        QCOMPARE(FromAnsiString(bytes), u"ab"_s);
        QCOMPARE(ToUtf8String(text), QByteArray("ab"));
        QCOMPARE(FromUtf8String(bytes), u"ab"_s);
    }

    void utf16LittleEndianBytes()
    {
        const QString text = u"A中"_s + QChar(0xDC00); // an unpaired surrogate survives
        const QByteArray bytes("A\0\x2D\x4E\x00\xDC", 6);
        QCOMPARE(ToUtf16LeBytes(text), bytes);
        QCOMPARE(FromUtf16LeBytes(bytes), text);
        QCOMPARE(FromUtf16LeBytes(QByteArray(bytes + 'x')), text); // an odd last byte is ignored
    }

    // Connection threads convert while the main thread applies new settings:
    // every conversion must be done wholly in the old or the new code page.
    void codePageChangesWhileAnotherThreadConverts()
    {
        // Set before the worker starts, since under the default page its first results would match
        // neither expected form.
        QVERIFY(SetAnsiCodePage(u"ISO-8859-1"_s));
        std::atomic<int> wrong{0};
        std::atomic<int> conversions{0};
        // A jthread stops and joins even when a check below returns early.
        std::jthread worker([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                // Each page has just one of the two characters, so a conversion that mixed pages
                // would give E9 D9 or two question marks.
                const QByteArray bytes = ToAnsiString(u"\u00E9\u03A9"_s); // e-acute, Omega
                if (bytes != "\xE9?" && bytes != "?\xD9")
                    ++wrong;
                ++conversions;
            }
        });
        // Runs on past 400 switches until 1000 conversions are done, so a worker that starts late
        // still overlaps with the changes.
        for (int i = 0; i < 400 || conversions.load() < 1000; ++i)
            QVERIFY(SetAnsiCodePage(i % 2 ? u"ISO-8859-1"_s : u"ISO-8859-7"_s));
        worker.request_stop();
        // Joined before the count is read, so the last conversion is included.
        worker.join();
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCodePage)
#include "tst_codepage.moc"
