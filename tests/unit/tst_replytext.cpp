// What may reach the control connection and the trace: escaping of control
// characters, the indentation of code-like lines inside a reply of several
// lines, and the framing of the operator's greeting and goodbye.
#include "ftp/ReplyText.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestReplyText : public QObject
{
    Q_OBJECT

private slots:
    void safeReplyText_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << u"200 OK"_s << u"200 OK"_s;
        QTest::newRow("bare line feed")
            << u"331 Password required for x\nL0"_s << u"331 Password required for x\\nL0"_s;
        QTest::newRow("bare carriage return") << u"550 a\rb"_s << u"550 a\\rb"_s;
        QTest::newRow("tab stays, others escaped")
            << u"504 \t\x01\x1F\x7F\u0085"_s << u"504 \t\\x01\\x1F\\x7F\\x85"_s;
        QTest::newRow("line and paragraph separators")
            << u"501 a\u2028b\u2029"_s << u"501 a\\u2028b\\u2029"_s;
        // Backslashes are not doubled, so the path's "\n" here looks the same as an escaped line
        // feed. The escaped text is for reading and cannot be turned back.
        QTest::newRow("backslash unchanged") << u"550 \"C:\\new\""_s << u"550 \"C:\\new\""_s;
        // A client takes "200 x" as the end of the reply, so lines that start with three digits
        // and a space or dash get a leading space. "12" has only two digits and stays, as does the
        // real last line.
        QTest::newRow("code-like inner lines indented")
            << u"200- Users:\r\n200 x\r\n421-y\r\n12\r\nbob\r\n200 SITE command successful."_s
            << u"200- Users:\r\n 200 x\r\n 421-y\r\n12\r\nbob\r\n200 SITE command successful."_s;
        QTest::newRow("own continuation lines kept")
            << u"220- A\r\n220- B\r\n220 C"_s << u"220- A\r\n220- B\r\n220 C"_s;
        // Only the pair \r\n separates lines. The extra \n belongs to the following line and is
        // escaped there.
        QTest::newRow("stray line feed inside a list")
            << u"200- Users:\r\n\nbob\r\n200 SITE command successful."_s
            << u"200- Users:\r\n\\nbob\r\n200 SITE command successful."_s;
    }

    void safeReplyText()
    {
        QFETCH(QString, reply);
        QTEST(SafeReplyText(reply), "sent");
    }

    void codedLinesReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reply");
        QTest::newRow("one line") << u"Bye"_s << u"221 Bye"_s;
        QTest::newRow("empty") << QString() << u"221 "_s;
        // Each line gets the code, with a dash on all but the last. The operator's own "200 C"
        // therefore ends up behind "221 " and cannot pass for a reply code.
        QTest::newRow("three lines") << u"A\r\nB\r\n200 C"_s << u"221- A\r\n221- B\r\n221 200 C"_s;
        // The text after the final break is an empty last line. It still gets "221 ", without
        // which the client would go on waiting for the end.
        QTest::newRow("ending in a line break") << u"A\r\n"_s << u"221- A\r\n221 "_s;
    }

    void codedLinesReply()
    {
        QFETCH(QString, text);
        QTEST(CodedLinesReply(u"221", text), "reply");
    }
};

QTEST_GUILESS_MAIN(TestReplyText)
#include "tst_replytext.moc"
