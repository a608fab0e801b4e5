// Event programs started by what clients do: the login event and its
// placeholders, and how many programs a client can have started.
#include "SessionHarness.h"

#include "server/EventActions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestEngineEventPrograms : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SessionHarness> m_pHarness;
    QTemporaryDir m_Starts; // every start of the program leaves one file here
    SessionHarness& Harness() { return *m_pHarness; }

    // The event runs mktemp, which makes one new file per start, named
    // after `strArgument` with its XXXXXX made unique.
    void RunProgramOn(const QString& strEvent, const QString& strArgument)
    {
        const QString program = QStandardPaths::findExecutable(u"mktemp"_s);
        QVERIFY(!program.isEmpty());
        const QString text = u"<?xml version=\"1.0\" encoding=\"Unicode\"?>\r\n"
                             "<EVENTS Description=\"Quillon Tarvex Events\" >\r\n"
                             "\t<EVENT>\r\n\t\t<NAME>%1</NAME>\r\n\t\t<APPLICATION>%2</APPLICATION>\r\n"
                             "\t\t<ARGUMENTS>%3</ARGUMENTS>\r\n\t</EVENT>\r\n</EVENTS>\r\n"_s.arg(
                                 strEvent, program, m_Starts.filePath(strArgument));
        QVERIFY(TestData::writeAll(GetAppDirectory() + u"events.xml"_s, TestData::utf16WithBom(text)));
    }

    QStringList Starts() const { return QDir(m_Starts.path()).entryList(QDir::Files); }

private slots:
    void init()
    {
        QVERIFY(m_Starts.isValid());
        for (const QString& name : Starts())
            QVERIFY(QFile::remove(m_Starts.filePath(name)));
        m_pHarness = std::make_unique<SessionHarness>();
    }

    void cleanup()
    {
        const bool bEnded = Harness().AllConnectionsEnd();
        m_pHarness.reset();
        QVERIFY(bEnded);
    }

    // USER lines alone start nothing; the login starts the program once, and
    // a user name that reads like a placeholder reaches it unchanged.
    void loginEventWaitsForThePassword()
    {
        const QString strUser = u"x%IPADDRESS%y"_s;
        Harness().AddAccount(strUser, u"pw"_s);
        RunProgramOn(u"USER_LOGGEDIN"_s, u"login-%USERNAME%-XXXXXX"_s);
        QVERIFY(Harness().Start());
        FtpTestClient client;
        QVERIFY(Harness().Connect(client));
        constexpr int kUserLines = 200;
        QByteArray lines;
        for (int i = 0; i < kUserLines; ++i)
            lines += "USER " + strUser.toUtf8() + "\r\n";
        QVERIFY(client.sendRaw(lines));
        for (int i = 0; i < kUserLines; ++i)
            QVERIFY(client.expect(331));
        QVERIFY(client.expectAfter(u"PASS pw"_s, 230));
        // The USER lines' notifications are handled before the login's.
        QTRY_COMPARE(Starts().size(), 1);
        QVERIFY2(Starts().constFirst().startsWith(u"login-x%IPADDRESS%y-"_s), qPrintable(Starts().constFirst()));
        QVERIFY(client.expectAfter(u"QUIT"_s, 221));
    }

    // Connecting starts the CLIENT_CONNECTED program; beyond the burst only
    // the steady rate gets through, and each skipped start is traced.
    void programStartsAreRateLimited()
    {
        RunProgramOn(u"CLIENT_CONNECTED"_s, u"connect-XXXXXX"_s);
        QVERIFY(Harness().Start());
        QElapsedTimer elapsed;
        elapsed.start();
        constexpr int kConnections = 3 * CEventActions::ProgramBurst;
        for (int i = 0; i < kConnections; ++i) {
            FtpTestClient client;
            QVERIFY(Harness().Connect(client));
        }
        QVERIFY(Harness().AllConnectionsEnd());
        const qint64 nAllowed = CEventActions::ProgramBurst + 1 + elapsed.elapsed() * CEventActions::ProgramsPerSecond / 1000;
        QVERIFY2(nAllowed < kConnections, "the connections took too long to show the limit");
        const QStringList skipped = Harness().ConnectionTraces(3).filter(u"應用程式啟動過於頻繁，略過： "_s);
        QTRY_COMPARE(Starts().size() + skipped.size(), kConnections);
        QVERIFY2(Starts().size() >= CEventActions::ProgramBurst && Starts().size() <= nAllowed,
                 qPrintable(QString::number(Starts().size())));
    }
};

QTEST_GUILESS_MAIN(TestEngineEventPrograms)
#include "tst_engineeventprograms.moc"
