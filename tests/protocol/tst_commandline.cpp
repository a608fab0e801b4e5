// The pure parts of the control connection: the command table, the parsing of
// a line into command and argument, the trace text, decoding, the framing of
// received bytes into lines, and the HELP replies. No socket involved.
#include "foundation/CodePage.h"
#include "ftp/CommandLine.h"
#include "ftp/CommandTable.h"
#include "ftp/HelpText.h"
#include "ftp/ReceiveBuffer.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Puts the break between lines only, so an expected reply ends without a trailing CR LF.
QString Lines(const QStringList& lines)
{
    return lines.join("\r\n"_L1);
}

// The order matters as much as the content, because the HELP reply is compared as one joined text.
// CLNT and UTF8 are commands too but are not listed here.
const QStringList ordinaryWords = {
    u"ABOR"_s, u"APPE"_s, u"BYE"_s, u"CDUP"_s, u"CWD"_s, u"DELE"_s, u"HELP"_s, u"LIST"_s,
    u"MKD"_s, u"NLST"_s, u"NOOP"_s, u"PASS"_s, u"PASV"_s, u"P@SW"_s, u"PORT"_s, u"PWD"_s,
    u"QUIT"_s, u"REST"_s, u"RETR"_s, u"RMD"_s, u"RNFR"_s, u"RNTO"_s, u"SIZE"_s, u"STOR"_s,
    u"SYST"_s, u"TYPE"_s, u"USER"_s, u"XCWD"_s, u"XMKD"_s, u"XPWD"_s, u"XRMD"_s, u"XCRC"_s,
    u"MSG"_s, u"MDTM"_s, u"FEAT"_s, u"PSWD"_s};
// Follows the 36 ordinary words in an administrator's HELP, and follows MSG in SITE HELP. The
// order is compared here as well.
const QStringList adminWords = {
    u"LISTUSER"_s, u"ADDUSER"_s, u"DELUSER"_s, u"DESCUSER"_s, u"SETATTR"_s, u"LISTPATH"_s,
    u"ADDPATH"_s, u"DELPATH"_s, u"LISTIP"_s, u"ADDIP"_s, u"DELIP"_s, u"WHO"_s, u"KICK"_s};

// Feeds the chunks through the buffer the way the control connection does:
// append, then run every complete line. Returns the lines; `refusedChunk` is
// the index of the first chunk the buffer refused, -1 when none was.
QList<QByteArray> Frame(CReceiveBuffer& buffer, const QList<QByteArray>& chunks, int& refusedChunk)
{
    QList<QByteArray> lines;
    refusedChunk = -1;
    for (int i = 0; i < chunks.size(); ++i) {
        if (!buffer.Append(chunks[i])) {
            refusedChunk = i;
            break;
        }
        while (const auto line = buffer.FirstLine()) {
            lines.append(line->toByteArray());
            buffer.DropLine(*line);
        }
    }
    return lines;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void tableLookupIsExactAndEndsInTerminator()
    {
        for (int code = 0; code < COMMAND_COUNT; ++code) {
            const CommandEntry& entry = commandList[code];
            QCOMPARE(entry.nCode, code);
            QCOMPARE(FindCommand(QString::fromLatin1(entry.lpszName)).nCode, code);
            QCOMPARE(CommandWord(entry), QString::fromLatin1(entry.lpszName));
        }
        QCOMPARE(COMMAND_COUNT, 52);
        QCOMPARE(commandList[COMMAND_COUNT].nCode, 52);
        QCOMPARE(commandList[COMMAND_COUNT].lpszName, "");
        QCOMPARE(FindCommand(u"user").nCode, int(CMD_UNKNOWN)); // the parser upper-cases
        QCOMPARE(FindCommand(u"").nCode, int(CMD_UNKNOWN));
        QCOMPARE(FindCommand(u"OPTS").nCode, int(CMD_UNKNOWN));
        QCOMPARE(FindCommand(u"SITE").nCode, int(CMD_UNKNOWN));
        // Words that only look like a row's: longer, cut short, with a NUL
        // or a character beyond ASCII in them.
        QCOMPARE(FindCommand(u"LISTUSERS").nCode, int(CMD_UNKNOWN));
        QCOMPARE(FindCommand(u"LISTUSE").nCode, int(CMD_UNKNOWN));
        QCOMPARE(FindCommand(u"RETR\0"_s).nCode, int(CMD_UNKNOWN));
        QCOMPARE(FindCommand(u"RETR\u0100"_s).nCode, int(CMD_UNKNOWN));
        QCOMPARE(FindCommand(u"R\u0145TR"_s).nCode, int(CMD_UNKNOWN));
    }

    void tablePolicy_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("hasArguments");
        QTest::addColumn<bool>("needsLogin");
        QTest::newRow("USER") << u"USER"_s << true << false;
        // The argument flag is clear although a password follows the word, so a clear flag does
        // not mean that the command ignores its argument. HELP is the same.
        QTest::newRow("PASS") << u"PASS"_s << false << false;
        QTest::newRow("QUIT") << u"QUIT"_s << false << false;
        QTest::newRow("BYE") << u"BYE"_s << false << false;
        QTest::newRow("CWD") << u"CWD"_s << true << true;
        QTest::newRow("HELP") << u"HELP"_s << false << true;
        QTest::newRow("NOOP") << u"NOOP"_s << false << true;
        QTest::newRow("PSWD") << u"PSWD"_s << true << true;
        QTest::newRow("CLNT") << u"CLNT"_s << true << true;
        QTest::newRow("UTF8") << u"UTF8"_s << true << true;
        QTest::newRow("LISTUSER") << u"LISTUSER"_s << false << true;
        QTest::newRow("KICK") << u"KICK"_s << true << true;
        // A word that is not in the table gets a policy as well: login needed, no argument
        // required by the flag.
        QTest::newRow("unknown") << u"XUSER"_s << false << true;
    }

    void tablePolicy()
    {
        QFETCH(QString, word);
        const CommandEntry& entry = FindCommand(word);
        QTEST(entry.bHasArguments, "hasArguments");
        QTEST(entry.bNeedsLogin, "needsLogin");
    }

    void parse_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("argument");

        QTest::newRow("word and argument") << u"USER bob"_s << true << u"USER"_s << u"bob"_s;
        QTest::newRow("lower case word") << u"user bob"_s << true << u"USER"_s << u"bob"_s;
        QTest::newRow("argument keeps case and spaces")
            << u"CWD  My Dir "_s << true << u"CWD"_s << u" My Dir "_s;
        QTest::newRow("no space") << u"NOOP"_s << true << u"NOOP"_s << QString();
        QTest::newRow("trailing space") << u"PASS "_s << true << u"PASS"_s << QString();
        QTest::newRow("tab is no separator") << u"USER\tbob"_s << true << u"USER\tBOB"_s << QString();
        QTest::newRow("unknown word") << u"Xuser bob"_s << true << u"XUSER"_s << u"bob"_s;
        QTest::newRow("leading space") << u" NOOP"_s << false << QString() << QString();
        QTest::newRow("empty") << QString() << false << QString() << QString();

        QTest::newRow("ABOR") << u"abor"_s << true << u"ABOR"_s << QString();
        QTest::newRow("Telnet bytes before ABOR")
            << u"\uFFFD\uFFFD\uFFFD\uFFFDABOR"_s << true << u"ABOR"_s << QString();
        QTest::newRow("ANY suffix ABOR") << u"xabor now"_s << true << u"ABOR"_s << u"now"_s;
        QTest::newRow("ABOR prefix only") << u"ABORT"_s << true << u"ABORT"_s << QString();

        QTest::newRow("SITE alone") << u"SITE"_s << true << QString() << QString();
        QTest::newRow("SITE word") << u"site who"_s << true << u"WHO"_s << QString();
        QTest::newRow("SITE word and arguments")
            << u"SITE ADDUSER bob Secret"_s << true << u"ADDUSER"_s << u"bob Secret"_s;
        QTest::newRow("SITE HELP") << u"SITE help"_s << true << u"SITEHELP"_s << QString();
        QTest::newRow("SITE HELP word") << u"SITE HELP retr"_s << true << u"SITEHELP"_s << u"retr"_s;
        QTest::newRow("SITE two spaces") << u"SITE  WHO"_s << true << QString() << u"WHO"_s;
        QTest::newRow("HELP alone is not SITEHELP") << u"HELP"_s << true << u"HELP"_s << QString();
        QTest::newRow("SITE PSWD") << u"SITE PSWD old new"_s << true << u"PSWD"_s << u"old new"_s;

        QTest::newRow("OPTS UTF8 ON") << u"OPTS UTF8 ON"_s << true << u"UTF8"_s << u"ON"_s;
        QTest::newRow("OPTS lower case") << u"opts utf8 on"_s << true << u"UTF8"_s << u"ON"_s;
        QTest::newRow("OPTS without value") << u"OPTS UTF8"_s << true << u"OPTS"_s << u"UTF8"_s;
        QTest::newRow("OPTS rest upper-cased")
            << u"OPTS utf8 on please"_s << true << u"UTF8"_s << u"ON PLEASE"_s;
        QTest::newRow("SITE OPTS") << u"SITE OPTS utf8 off"_s << true << u"UTF8"_s << u"OFF"_s;
        QTest::newRow("OPTS MLST stays OPTS") << u"OPTS mlst type;size;"_s << true << u"OPTS"_s << u"MLST TYPE;SIZE;"_s;
    }

    void parse()
    {
        QFETCH(QString, line);
        QFETCH(bool, runs);
        const std::optional<CommandLine> parsed = ParseCommandLine(line);
        QCOMPARE(parsed.has_value(), runs);
        if (!parsed)
            return;
        QTEST(parsed->strCommand, "command");
        QTEST(parsed->strArgument, "argument");
        QCOMPARE(parsed->nCode, FindCommand(parsed->strCommand).nCode); // the row of the rewritten word
    }

    void traceText_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("mask");
        QTest::addColumn<QString>("traced");

        // One star per character, so the trace shows the length: "secret7" gives seven.
        QTest::newRow("seven characters") << u"PASS secret7"_s << true << u"PASS *******"_s;
        QTest::newRow("lower case word") << u"pass secret7"_s << true << u"PASS *******"_s;
        // Spaces are part of a password, so "a b " gives four stars.
        QTest::newRow("spaces in password") << u"PASS a b "_s << true << u"PASS ****"_s;
        // The word is traced with a space after it even when the line had none.
        QTest::newRow("no argument") << u"PASS"_s << true << u"PASS "_s;
        QTest::newRow("empty argument") << u"PASS "_s << true << u"PASS "_s;
        QTest::newRow("masking off") << u"PASS secret7"_s << false << u"PASS secret7"_s;
        QTest::newRow("other command") << u"USER bob"_s << true << u"USER bob"_s;
        QTest::newRow("longer word") << u"PASSX secret"_s << true << u"PASSX secret"_s;
        // This line parses to nothing, so no command runs and the text is traced unchanged.
        QTest::newRow("leading space") << u" PASS x"_s << true << u" PASS x"_s;
        QTest::newRow("password change") << u"PSWD old new"_s << true << u"PSWD *******"_s;
        QTest::newRow("site password change") << u"site pswd old new"_s << true
                                              << u"site pswd *******"_s;
        // Only the part after the user name is hidden; the name stays readable.
        QTest::newRow("new account") << u"SITE ADDUSER bob s3cret"_s << true
                                     << u"SITE ADDUSER bob ******"_s;
        QTest::newRow("new account without password") << u"SITE ADDUSER bob"_s << true
                                                       << u"SITE ADDUSER bob"_s;
        // SETATTR is masked only when the attribute is the password; other attributes, like ENABLE
        // below, are traced in full.
        QTest::newRow("password attribute") << u"SITE SETATTR bob password s3cret"_s << true
                                            << u"SITE SETATTR bob password ******"_s;
        QTest::newRow("other attribute") << u"SITE SETATTR bob ENABLE 1"_s << true
                                         << u"SITE SETATTR bob ENABLE 1"_s;
        QTest::newRow("password change, masking off") << u"PSWD old new"_s << false
                                                      << u"PSWD old new"_s;
        // Words that only the parser's upper-casing turns into PASS or SITE.
        QTest::newRow("sharp s") << u"pa\u00DF s3cret"_s << true << u"PASS ******"_s;
        // The word is traced as it was typed, although the parser reads it as SITE.
        QTest::newRow("dotless i") << u"s\u0131te adduser bob s3cret"_s << true
                                   << u"s\u0131te adduser bob ******"_s;
        // Masked by the command that runs, whichever way the line reached it.
        QTest::newRow("SITE PASS") << u"SITE PASS s3cret"_s << true << u"SITE PASS ******"_s;
        QTest::newRow("OPTS PASS") << u"OPTS PASS s3cret"_s << true << u"OPTS PASS ******"_s;
        QTest::newRow("SITE OPTS PASS") << u"SITE OPTS PASS s3"_s << true << u"SITE OPTS PASS **"_s;
        // Sharp s upper-cases to two letters, so the rewritten argument "SS3 X" has five
        // characters while the client sent four. The stars follow what was sent.
        QTest::newRow("OPTS PASS, sharp s in the password")
            << u"OPTS PASS \u00DF3 x"_s << true << u"OPTS PASS ****"_s;
        QTest::newRow("ADDUSER without SITE") << u"adduser bob s3cret"_s << true << u"adduser bob ******"_s;
        QTest::newRow("SETATTR, runs of spaces")
            << u"SITE SETATTR  bob  password  s3cret"_s << true << u"SITE SETATTR  bob  password  ******"_s;
        // The name grows from one letter to two when upper-cased, so a position taken from the
        // rewritten argument would be one off in the original line. The mask must still start
        // exactly at the password.
        QTest::newRow("OPTS SETATTR, sharp s in the name")
            << u"OPTS SETATTR \u00DF password s3cret"_s << true << u"OPTS SETATTR \u00DF password ******"_s;
    }

    void traceText()
    {
        QFETCH(QString, line);
        QFETCH(bool, mask);
        // Takes both the raw line and its parsed form: the parsed command decides whether to mask,
        // the raw line supplies the text that is shown.
        QTEST(CommandTraceText(line, ParseCommandLine(line), mask), "traced");
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("utf8Session");
        QTest::addColumn<QString>("text");

        const QByteArray eAcute = "\xc3\xa9"; // é in UTF-8, "Ã©" in Latin-1
        // UTF-8 is used only when the session has it on and the word is a path command. Otherwise
        // each byte goes through the ANSI code page, and the two bytes become two characters.
        QTest::newRow("path command, UTF-8 session") << "CWD " + eAcute << true << u"CWD é"_s;
        QTest::newRow("lower case path command") << "cwd " + eAcute << true << u"cwd é"_s;
        QTest::newRow("SITE is a path command") << "SITE MSG " + eAcute << true << u"SITE MSG é"_s;
        QTest::newRow("path command without argument") << QByteArray("XPWD") << true << u"XPWD"_s;
        QTest::newRow("path command, ANSI session") << "CWD " + eAcute << false << u"CWD Ã©"_s;
        QTest::newRow("other command, UTF-8 session") << "USER " + eAcute << true << u"USER Ã©"_s;
        // CWDX merely begins with a path command, so it falls back to the code page.
        QTest::newRow("word must match whole") << "CWDX " + eAcute << true << u"CWDX Ã©"_s;
    }

    void decode()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, utf8Session);
        // The code page is shared state outside the function under test. Latin-1 maps each byte to
        // one character, which makes the expected text the same on every machine.
        QVERIFY(SetAnsiCodePage(u"ISO-8859-1"_s));
        const QString decoded = DecodeCommandLine(line, utf8Session);
        // Comes before QTEST, which leaves the function on a failure and would skip this call,
        // letting the test's code page reach later rows.
        SetAnsiCodePage(QString());
        QTEST(decoded, "text");
    }

    void framing_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<int>("refusedChunk");
        QTest::addColumn<QByteArray>("waiting");

        using Bytes = QList<QByteArray>;
        QTest::newRow("two lines in one read") << Bytes{"NOOP\r\nNOOP\r\n"} << Bytes{"NOOP", "NOOP"} << -1 << QByteArray();
        QTest::newRow("unterminated tail waits")
            << Bytes{"NOOP\r\nNOO"} << Bytes{"NOOP"} << -1 << QByteArray("NOO");
        QTest::newRow("command split across reads") << Bytes{"US", "ER b", "ob\r\n"} << Bytes{"USER bob"} << -1 << QByteArray();
        QTest::newRow("CR LF split across reads") << Bytes{"NOOP\r", "\nSY"} << Bytes{"NOOP"} << -1 << QByteArray("SY");
        QTest::newRow("bare LF stays in the line") << Bytes{"A\nB\r\n"} << Bytes{"A\nB"} << -1 << QByteArray();
        QTest::newRow("bare CR stays in the line") << Bytes{"A\rB\r\n"} << Bytes{"A\rB"} << -1 << QByteArray();
        QTest::newRow("CR before the CR LF") << Bytes{"A\r\r\n"} << Bytes{"A\r"} << -1 << QByteArray();
        QTest::newRow("CR at the end waits") << Bytes{"NOOP\r"} << Bytes{} << -1 << QByteArray("NOOP\r");
        QTest::newRow("empty lines") << Bytes{"\r\n\r\nNOOP\r\n"} << Bytes{"", "", "NOOP"} << -1 << QByteArray();
        QTest::newRow("binary bytes") << Bytes{QByteArray("\x00\xff\x01\r\n", 5)} << Bytes{QByteArray("\x00\xff\x01", 3)} << -1
                                      << QByteArray();

        const QByteArray full(4096, 'a');
        QTest::newRow("4096 bytes wait") << Bytes{full} << Bytes{} << -1 << full;
        QTest::newRow("4097 bytes without line end")
            << Bytes{full, "a"} << Bytes{} << 1 << full;
        QTest::newRow("longest line") << Bytes{QByteArray(4094, 'a') + "\r\n"} << Bytes{QByteArray(4094, 'a')} << -1
                                      << QByteArray();
        QTest::newRow("line one byte too long")
            << Bytes{QByteArray(4095, 'a'), "\r\n"} << Bytes{} << 1 << QByteArray(4095, 'a');
        QTest::newRow("one read too big") << Bytes{QByteArray(4097, 'a')} << Bytes{} << 0 << QByteArray();
        QTest::newRow("waiting tail counts against the bound")
            << Bytes{"NOOP\r\nNO", QByteArray(4095, 'a')} << Bytes{"NOOP"} << 1 << QByteArray("NO");
    }

    void framing()
    {
        QFETCH(QList<QByteArray>, chunks);
        CReceiveBuffer buffer;
        int refusedChunk = -1;
        // Has to run first: it fills refusedChunk and leaves the buffer in the state that the
        // checks below read.
        QTEST(Frame(buffer, chunks, refusedChunk), "lines");
        QTEST(refusedChunk, "refusedChunk");
        QFETCH(QByteArray, waiting);
        QCOMPARE(buffer.WaitingBytes(), waiting.size());
        QCOMPARE(buffer.IsEmpty(), waiting.isEmpty());
    }

    // A client that sends many commands at once is read in pieces that fit
    // the free space, so a waiting tail never makes a full read overflow.
    void readSizeKeepsPipelinedCommandsWithinBound()
    {
        QByteArray stream;
        for (int i = 0; i < 2000; ++i)
            stream += "NOOP " + QByteArray::number(i) + "\r\n";

        CReceiveBuffer buffer;
        QCOMPARE(buffer.NextReadSize(), 4096);
        QList<QByteArray> chunks;
        int lines = 0;
        while (!stream.isEmpty()) {
            const QByteArray chunk = stream.left(buffer.NextReadSize());
            stream.remove(0, chunk.size());
            QVERIFY(buffer.Append(chunk));
            while (const auto line = buffer.FirstLine()) {
                QCOMPARE(line->toByteArray(), "NOOP " + QByteArray::number(lines++));
                buffer.DropLine(*line);
            }
        }
        QCOMPARE(lines, 2000);
        QVERIFY(buffer.IsEmpty());

        QVERIFY(buffer.Append("NOO"));
        QCOMPARE(buffer.NextReadSize(), 4093);
        QVERIFY(buffer.Append(QByteArray(4093, 'x')));
        QCOMPARE(buffer.NextReadSize(), 4096); // full: read a block to notice the overflow
    }

    void helpList_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("reply");
        QTest::newRow("ordinary user (36 words)")
            << false
            << Lines(QStringList{u"214-The following commands are recognized:"_s} + ordinaryWords
                     + QStringList{u"214 HELP command successful."_s});
        // 36 ordinary words and then 13 administrator words make the 49.
        QTest::newRow("administrator (49 words)")
            << true
            << Lines(QStringList{u"214-The following commands are recognized:"_s} + ordinaryWords + adminWords
                     + QStringList{u"214 HELP command successful."_s});
    }

    void helpList()
    {
        QFETCH(bool, administrator);
        QTEST(HelpListReply(administrator), "reply");
    }

    void siteHelpList_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("reply");
        // MSG is the only word shown to an ordinary user, although SITE PSWD parses as a command
        // too.
        QTest::newRow("ordinary user")
            << false
            << Lines({u"214-The following SITE commands are recognized:"_s, u"MSG"_s,
                      u"214 SITE HELP command successful."_s});
        QTest::newRow("administrator")
            << true
            << Lines(QStringList{u"214-The following SITE commands are recognized:"_s, u"MSG"_s} + adminWords
                     + QStringList{u"214 SITE HELP command successful."_s});
    }

    void siteHelpList()
    {
        QFETCH(bool, administrator);
        QTEST(SiteHelpListReply(administrator), "reply");
    }

    void helpCommand_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("reply");
        QTest::newRow("any case") << u"retr"_s << false << u"214 Get file: RETR filename"_s;
        QTest::newRow("bar in help text") << u"TYPE"_s << false << u"214 Set filetype: TYPE [A | I]"_s;
        QTest::newRow("at sign") << u"p@sw"_s << false << u"214 Set server in passive mode: P@SW"_s;
        QTest::newRow("last ordinary") << u"PSWD"_s << false << u"214 Change user password"_s;
        // Gets the same reply as a word that does not exist, so the text depends on the caller's
        // rights as well as on the word.
        QTest::newRow("admin word, ordinary user") << u"KICK"_s << false << u"501 Unknown command KICK"_s;
        QTest::newRow("admin word, administrator")
            << u"kick"_s << true << u"214 Close connection: SITE KICK username"_s;
        // Help for UTF8 is given to administrators only, yet the word is in neither HELP list.
        QTest::newRow("UTF8, administrator")
            << u"utf8"_s << true << u"214 Enable UTF8 Filename: OPTS UTF8 [ON | OFF]"_s;
        QTest::newRow("UTF8, ordinary user") << u"UTF8"_s << false << u"501 Unknown command UTF8"_s;
        // The lookup ignores case, but the error repeats the word as it was typed.
        QTest::newRow("unknown keeps its case") << u"Foo"_s << true << u"501 Unknown command Foo"_s;
        // The whole argument is looked up as one word, so anything after RETR makes it unknown.
        QTest::newRow("argument with space") << u"RETR x"_s << false << u"501 Unknown command RETR x"_s;
    }

    void helpCommand()
    {
        QFETCH(QString, word);
        QFETCH(bool, administrator);
        QTEST(HelpCommandReply(word, administrator), "reply");
    }
};

// Runs on a core application without a GUI, which is enough for plain function calls.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
