// The commands and replies of EnableExtensions (MODE, STRU, ALLO, EPSV,
// EPRT, MFMT, HASH, OPTS HASH, FEAT, MKD's path, MDTM in UTC) over real
// sockets, and that with the setting off every reply stays as before.
// MLSD, MLST and the listing options: tst_listingextensions.cpp.
#include "TransferSession.h"

#include <QFileInfo>
#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// One step of a scripted conversation. The reply is compared whole and exactly, so a reply of
// several lines needs its inner CR LFs but none at its end.
struct Exchange
{
    QString strLine;
    QString strReply;
};

const QString strUnknown = u"502 Command not implemented - Try HELP."_s;
const QString strOpening = u"150 Opening BINARY mode data connection for file transfer."_s;
const QString strComplete = u"226 Transfer complete"_s;

// The words HELP lists for an ordinary user, in the table's order.
const QStringList helpWords = {
    u"ABOR"_s, u"APPE"_s, u"BYE"_s, u"CDUP"_s, u"CWD"_s, u"DELE"_s, u"HELP"_s, u"LIST"_s,
    u"MKD"_s, u"NLST"_s, u"NOOP"_s, u"PASS"_s, u"PASV"_s, u"P@SW"_s, u"PORT"_s, u"PWD"_s,
    u"QUIT"_s, u"REST"_s, u"RETR"_s, u"RMD"_s, u"RNFR"_s, u"RNTO"_s, u"SIZE"_s, u"STOR"_s,
    u"SYST"_s, u"TYPE"_s, u"USER"_s, u"XCWD"_s, u"XMKD"_s, u"XPWD"_s, u"XRMD"_s, u"XCRC"_s,
    u"MSG"_s, u"MDTM"_s, u"FEAT"_s, u"PSWD"_s};

// Puts CR LF between the lines only, the form in which the client helper hands back a reply: "a"
// and "b" give "a\r\nb".
QString Lines(const QStringList& lines)
{
    return lines.join("\r\n"_L1);
}

// The moment behind the stamps used below: 20200102030405 in UTC, and 20200102110405 in the local
// zone that initTestCase sets. It carries its own UTC spec, so it holds even though it is built
// before that zone is set.
const QDateTime utcTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);

} // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(QList<Exchange>)

class TestExtensions : public QObject
{
    Q_OBJECT

private:
    // Built by init and destroyed by cleanup around each test function and each data row, so
    // files, times and settings changed by one row don't reach the next.
    std::unique_ptr<TransferSession> m_pSession;

    TransferSession& Session() { return *m_pSession; }

    // Runs the whole script over one login, so what a command sets for its session (hash
    // algorithm, EPSV ALL) is still in force for the lines after it. A failed check returns from
    // this helper only; the calling test goes on with its next statement.
    void Converse(const QList<Exchange>& exchanges)
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        for (const Exchange& exchange : exchanges)
            QCOMPARE(client.command(exchange.strLine), exchange.strReply);
    }

    // Takes the time from the file on disk rather than from a reply, so a wrong conversion made
    // both when setting and when reporting can't cancel out. The path is that of the test's file
    // tree ("home/a.txt"), not the one a client sends ("a.txt").
    QDateTime ModifiedUtc(const QString& strRelative)
    {
        return QFileInfo(Session().Files().Path(strRelative)).lastModified().toUTC();
    }

    // Returns a marker text on failure because the QVERIFY and QCOMPARE macros can't be used in a
    // function that returns a value. The caller's QCOMPARE then fails and prints which stage was
    // missed.
    QByteArray DownloadOverEpsv(FtpTestClient& client, const QString& strCommand)
    {
        DataChannel data;
        const quint16 nPort = DataChannel::extendedPassivePort(client.command(u"EPSV"_s));
        // The order of the conditions matters: no connection is tried with port 0, and the command
        // goes out only once the data connection stands.
        if (nPort == 0 || !data.connectTo(nPort) || client.command(strCommand) != strOpening)
            return "<no transfer>";
        const QByteArray received = data.readAll();
        return client.readReply() == strComplete ? received : "<no 226>";
    }

private slots:
    // Local time far from UTC, so that a time read or set as local time
    // shows.
    void initTestCase()
    {
        // POSIX counts the offset westward, so "UTC-8" lies eight hours ahead of UTC: 03:04:05 UTC
        // is 11:04:05 local time.
        qputenv("TZ", "UTC-8");
        ::tzset();
    }

    void init()
    {
        m_pSession = std::make_unique<TransferSession>();
        QVERIFY(Session().Start());
        // Switched on after the server has started but before a client logs in;
        // offRepliesUnchanged switches it off again at the same stage.
        Session().Files().Session().SetEnableExtensions(true);
    }

    void cleanup()
    {
        // The result is kept and checked last, because a failing QVERIFY returns at once and would
        // leave the old session alive.
        const bool bEnded = Session().Files().Session().AllConnectionsEnd();
        m_pSession.reset();
        QVERIFY(bEnded);
    }

    void offRepliesUnchanged()
    {
        Session().Files().Session().SetEnableExtensions(false);
        // The order counts at the end of the script: MDTM with a time sets the file's time, and
        // the MDTM after it reads that time back.
        Converse({
            {u"HELP"_s, Lines(QStringList{u"214-The following commands are recognized:"_s} + helpWords
                              + QStringList{u"214 HELP command successful."_s})},
            {u"SITE HELP"_s, Lines({u"214-The following SITE commands are recognized:"_s, u"MSG"_s,
                                    u"214 SITE HELP command successful."_s})},
            {u"FEAT"_s, u"211-Extensions supported\r\n CLNT\r\n MDTM\r\n SITE\r\n SIZE\r\n XCRC\r\n211 END"_s},
            {u"MODE S"_s, strUnknown},
            {u"STRU F"_s, strUnknown},
            {u"ALLO 100"_s, strUnknown},
            {u"EPSV"_s, strUnknown},
            {u"EPSV ALL"_s, strUnknown},
            {u"EPRT |1|127.0.0.1|5000|"_s, strUnknown},
            {u"MFMT 20200102030405 a.txt"_s, strUnknown},
            {u"HASH a.txt"_s, strUnknown},
            {u"OPTS HASH"_s, strUnknown},
            {u"OPTS HASH SHA-1"_s, strUnknown},
            {u"MLSD"_s, strUnknown},
            {u"MLST a.txt"_s, strUnknown},
            {u"OPTS MLST type;size;"_s, strUnknown},
            {u"OPTS MLST"_s, strUnknown},
            {u"MKD new"_s, u"257 Directory created successfully."_s},
            {u"MDTM 20200102110405 a.txt"_s, u"213 Command successful."_s},
            {u"MDTM a.txt"_s, u"213 20200102110405.000"_s},
        });
        // The time above was local time, eight hours ahead of UTC.
        QCOMPARE(ModifiedUtc(u"home/a.txt"_s), utcTime);
        // A client that hasn't logged in gets 530 instead of 502, so the login check comes before
        // the answer for an unknown command.
        FtpTestClient client;
        QVERIFY(Session().Files().Session().Connect(client));
        QCOMPARE(client.command(u"MODE S"_s), u"530 Please login with USER and PASS."_s);
    }

    void replies_data()
    {
        QTest::addColumn<QList<Exchange>>("exchanges");
        // The parameter may be in either case and is echoed in upper case. An unsupported mode
        // gives 504, a missing one 501.
        QTest::newRow("MODE") << QList<Exchange>{{u"MODE S"_s, u"200 Mode set to S."_s},
                                                 {u"MODE s"_s, u"200 Mode set to S."_s},
                                                 {u"MODE B"_s, u"504 Command not implemented for that parameter."_s},
                                                 {u"MODE"_s, u"501 Syntax error: Invalid number of parameters."_s}};
        QTest::newRow("STRU") << QList<Exchange>{{u"STRU F"_s, u"200 Structure set to F."_s},
                                                 {u"STRU R"_s, u"504 Command not implemented for that parameter."_s},
                                                 {u"STRU"_s, u"501 Syntax error: Invalid number of parameters."_s}};
        QTest::newRow("ALLO") << QList<Exchange>{{u"ALLO 1000"_s, u"202 No storage allocation necessary."_s}};
        // Family 2 (IPv6) is a known one that this IPv4 session can't use, so 522 names the usable
        // family; 7 is no family at all and gives 501.
        QTest::newRow("EPSV") << QList<Exchange>{{u"EPSV 2"_s, u"522 Network protocol not supported, use (1)"_s},
                                                 {u"EPSV 7"_s, u"501 Syntax error: Invalid parameter."_s}};
        // The refusals cover, in turn, the wrong family, an address that isn't the client's, a
        // system port, a port above 65535, a missing last delimiter and an address of three parts.
        // The last line shows that the delimiter needn't be a bar.
        QTest::newRow("EPRT")
            << QList<Exchange>{{u"EPRT |2|::1|5000|"_s, u"522 Network protocol not supported, use (1)"_s},
                               {u"EPRT |1|10.1.2.3|5000|"_s, u"501 Syntax error: Invalid parameter."_s},
                               {u"EPRT |1|127.0.0.1|21|"_s, u"501 Syntax error: Invalid parameter."_s},
                               {u"EPRT |1|127.0.0.1|70000|"_s, u"501 Syntax error: Invalid parameter."_s},
                               {u"EPRT |1|127.0.0.1|5000"_s, u"501 Syntax error: Invalid parameter."_s},
                               {u"EPRT |1|127.0.0|5000|"_s, u"501 Syntax error: Invalid parameter."_s},
                               {u"EPRT !1!127.0.0.1!5000!"_s, u"200 EPRT command successful."_s}};
        // 19,136 in PORT means 19 * 256 + 136 = 5000, the same address and port as in the EPRT
        // line. EPSV ALL has to come first, as it is what turns the later commands into 503.
        QTest::newRow("EPSV ALL") << QList<Exchange>{{u"EPSV ALL"_s, u"200 EPSV ALL command successful."_s},
                                                     {u"PASV"_s, u"503 Only EPSV may be used after EPSV ALL."_s},
                                                     {u"PORT 127,0,0,1,19,136"_s, u"503 Only EPSV may be used after EPSV ALL."_s},
                                                     {u"EPRT |1|127.0.0.1|5000|"_s, u"503 Only EPSV may be used after EPSV ALL."_s}};
        // The second plain OPTS HASH shows that the refused SHA-512 left the earlier choice of MD5
        // in place.
        QTest::newRow("OPTS") << QList<Exchange>{{u"OPTS HASH"_s, u"200 SHA-256"_s},
                                                 {u"OPTS HASH md5"_s, u"200 MD5"_s},
                                                 {u"OPTS HASH SHA-512"_s, u"504 Unknown hash algorithm."_s},
                                                 {u"OPTS HASH"_s, u"200 MD5"_s},
                                                 {u"OPTS MLST size"_s, u"200 MLST OPTS size;"_s},
                                                 {u"OPTS SOMETHING else"_s, strUnknown}};
        // The range names the first and last byte, so ten bytes give 0-9 and the three of song.mp3
        // give 0-2. The path is echoed as the client typed it. A directory is answered like a
        // missing file.
        QTest::newRow("HASH") << QList<Exchange>{
            {u"HASH pub/readme.txt"_s,
             u"213 SHA-256 0-9 84d89877f0d4041efb6bf91a16f0248f2fd573e6af05c19f96bedb9f882f7882 pub/readme.txt"_s},
            {u"OPTS HASH SHA-1"_s, u"200 SHA-1"_s},
            {u"HASH /pub/readme.txt"_s, u"213 SHA-1 0-9 87acec17cd9dcd20a716cc2cf67417b71c8a7016 /pub/readme.txt"_s},
            {u"OPTS HASH MD5"_s, u"200 MD5"_s},
            {u"HASH pub/readme.txt"_s, u"213 MD5 0-9 781e5e245d69b566979b86e28d23f2c7 pub/readme.txt"_s},
            {u"OPTS HASH CRC32"_s, u"200 CRC32"_s},
            {u"HASH /music/song.mp3"_s, u"213 CRC32 0-2 2fa19981 /music/song.mp3"_s},
            {u"HASH pub/readme.txt"_s, u"213 CRC32 0-9 a684c7c6 pub/readme.txt"_s},
            {u"HASH missing.txt"_s, u"550 File not found."_s},
            {u"HASH /drop/up.txt"_s, u"550 Permission denied."_s},
            {u"HASH ../other/secret.txt"_s, u"550 Permission denied."_s},
            {u"HASH pub"_s, u"550 File not found."_s},
            {u"HASH"_s, u"501 Syntax error: Invalid number of parameters."_s}};
        // The stamp must be 14 digits and a real date: the third line has 13 digits and the fourth
        // a month 13.
        QTest::newRow("MFMT") << QList<Exchange>{
            {u"MFMT 20200102030405 pub/readme.txt"_s, u"213 Modify=20200102030405; pub/readme.txt"_s},
            {u"MDTM pub/readme.txt"_s, u"213 20200102030405.000"_s},
            {u"MFMT 2020010203040 pub/readme.txt"_s, u"501 Syntax error: Invalid parameter."_s},
            {u"MFMT 20201302030405 pub/readme.txt"_s, u"501 Syntax error: Invalid parameter."_s},
            {u"MFMT pub/readme.txt"_s, u"501 Syntax error: Invalid parameter."_s},
            {u"MFMT 20200102030405 missing.txt"_s, u"550 File not found."_s},
            {u"MFMT 20200102030405 /music/song.mp3"_s, u"550 Permission denied."_s},
            {u"MFMT 20200102030405 ../other/secret.txt"_s, u"550 Permission denied."_s}};
        // With the extensions on, the reply quotes the absolute path as the client sees it, and a
        // quote inside the name is doubled: say "hi" becomes say ""hi"".
        QTest::newRow("MKD") << QList<Exchange>{{u"MKD new"_s, u"257 \"/new\" created."_s},
                                                {u"MKD pub/say \"hi\""_s, u"257 \"/pub/say \"\"hi\"\"\" created."_s},
                                                {u"MKD new"_s, u"550 Directory already exists."_s},
                                                {u"MKD /music/x"_s, u"550 Can't create directory. Permission denied."_s}};
        // If the time were reported as local time, the second reply would read 20200102110405.
        QTest::newRow("MDTM") << QList<Exchange>{{u"MFMT 20200102030405 a.txt"_s, u"213 Modify=20200102030405; a.txt"_s},
                                                 {u"MDTM a.txt"_s, u"213 20200102030405.000"_s}};
    }

    void replies()
    {
        QFETCH(QList<Exchange>, exchanges);
        // Only the HASH row needs this file. It exists on disk, so the 550 for /drop/up.txt comes
        // from the missing right and not from a missing file.
        QVERIFY(Session().Files().MakeFile(u"media/drop/up.txt"_s, "up"));
        Converse(exchanges);
    }

    // The times MDTM and MFMT set are UTC.
    void timesAreUtc()
    {
        // With the extensions off the same MDTM stamp would be taken as local time and land eight
        // hours earlier on disk.
        Converse({{u"MDTM 20200102030405 a.txt"_s, u"213 Command successful."_s},
                  {u"MFMT 20200102030405 pub/readme.txt"_s, u"213 Modify=20200102030405; pub/readme.txt"_s}});
        QCOMPARE(ModifiedUtc(u"home/a.txt"_s), utcTime);
        QCOMPARE(ModifiedUtc(u"home/pub/readme.txt"_s), utcTime);
    }

    // The session's HASH algorithm and MLST facts are starred.
    void featListsTheExtensions()
    {
        // Only the HASH and MLST lines depend on the session, so they are the parameters; the
        // other lines are fixed.
        const auto feat = [](const QString& strHash, const QString& strMlst) {
            return Lines({u"211-Extensions supported"_s, u" CLNT"_s, u" EPRT"_s, u" EPSV"_s, u" HASH "_s + strHash,
                          u" MDTM"_s, u" MFMT"_s, u" MLST "_s + strMlst, u" REST STREAM"_s, u" SITE"_s, u" SIZE"_s,
                          u" XCRC"_s, u"211 END"_s});
        };
        // Both FEATs share one connection. Choosing CRC32 moves the single star from SHA-256, and
        // "type;modify;" takes the stars from size, perm and unique.
        Converse({{u"FEAT"_s, feat(u"SHA-256*;SHA-1;MD5;CRC32"_s, u"type*;size*;modify*;perm*;unique*;"_s)},
                  {u"OPTS HASH CRC32"_s, u"200 CRC32"_s},
                  {u"OPTS MLST type;modify;"_s, u"200 MLST OPTS type;modify;"_s},
                  {u"FEAT"_s, feat(u"SHA-256;SHA-1;MD5;CRC32*"_s, u"type*;size;modify*;perm;unique;"_s)}});
    }

    void downloadOverEpsvAndEprt()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        QCOMPARE(DownloadOverEpsv(client, u"RETR pub/readme.txt"_s), QByteArray("0123456789"));
        DataChannel data;
        // Listening comes first, since EPRT has to name the port that the server will connect to.
        const quint16 nPort = data.listen();
        QCOMPARE(client.command(u"EPRT |1|127.0.0.1|%1|"_s.arg(nPort)), u"200 EPRT command successful."_s);
        QCOMPARE(client.command(u"RETR a.txt"_s), strOpening);
        QVERIFY(data.accept());
        QCOMPARE(data.readAll(), QByteArray(1000, 'a'));
        QCOMPARE(client.readReply(), strComplete);
        // Comes after the EPRT transfer, which it would refuse; the download that follows shows
        // that EPSV itself still works.
        QCOMPARE(client.command(u"EPSV ALL"_s), u"200 EPSV ALL command successful."_s);
        QCOMPARE(DownloadOverEpsv(client, u"RETR /music/song.mp3"_s), QByteArray("mp3"));
    }

    // The passive socket of EPSV, like PASV's, takes only the client's
    // address.
    void epsvRefusesAnotherPeer()
    {
        FtpTestClient client;
        QVERIFY(Session().Login(client));
        const quint16 nPort = DataChannel::extendedPassivePort(client.command(u"EPSV"_s));
        QVERIFY(nPort != 0);
        DataChannel stranger;
        // The connection itself succeeds. The refusal shows only later, when the stranger is
        // closed without having received a byte.
        QVERIFY(stranger.connectTo(nPort, "127.0.0.2"));
        QCOMPARE(client.command(u"RETR pub/readme.txt"_s), strOpening);
        QCOMPARE(stranger.readAll(), QByteArray());
        QVERIFY(stranger.closed());
        // The same port still serves the rightful client after the stranger was turned away, and
        // the transfer already announced with 150 completes.
        DataChannel data;
        QVERIFY(data.connectTo(nPort));
        QCOMPARE(data.readAll(), QByteArray("0123456789"));
        QCOMPARE(client.readReply(), strComplete);
    }
};

QTEST_GUILESS_MAIN(TestExtensions)
#include "tst_extensions.moc"
