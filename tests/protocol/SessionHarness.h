#pragma once

// The engine tests' in-process server (EngineHarness.h) with what the session
// tests add: accounts, logging in, the ANSI code page fixed to UTF-8 whatever
// the machine's locale, no limits that a test's many connections from
// 127.0.0.1 would reach, and the trace lines about connections.

#include "EngineHarness.h"

#include "accounts/User.h"
#include "accounts/UserManager.h"
#include "foundation/CodePage.h"

struct AccountOptions
{
    bool bAdministrator = false;
    bool bDisabled = false;
    bool bAllowChangePassword = false;
};

class SessionHarness
{
public:
    ~SessionHarness() { SetAnsiCodePage(QString()); }

    // Starts the server; false when that fails.
    bool Start(bool bEnableUtf8 = false)
    {
        SetAnsiCodePage(QStringLiteral("UTF-8"));
        m_Engine.Settings().WriteBool(u"Settings", u"EnableUtf8Option", bEnableUtf8);
        CFTPServer& server = m_Engine.Server();
        server.SetMaxUsers(100);
        server.SetMaxIPConnections(100);
        server.SetMaxLoginAttempts(0);
        server.SetGoodbyeMessage(QStringLiteral("Bye"));
        return m_Engine.Start();
    }

    // EnableExtensions for the connections made from now on.
    void SetEnableExtensions(bool bEnable) { m_Engine.Settings().WriteBool(u"Settings", u"EnableExtensions", bEnable); }

    CFTPServer& Server() { return m_Engine.Server(); }
    CAppSettings& Settings() { return m_Engine.Settings(); }
    quint16 Port() const { return m_Engine.Port(); }

    // The texts of the lines about a connection ("[id] text") traced at this
    // level, without their "[id] " prefix.
    QStringList ConnectionTraces(int nLevel)
    {
        static const QRegularExpression prefix(QStringLiteral("^\\[\\d+\\] "));
        QStringList texts;
        for (const EngineTrace& trace : m_Engine.Sink().Traces()) {
            const QRegularExpressionMatch match = prefix.match(trace.strText);
            if (trace.nLevel == nLevel && match.hasMatch())
                texts.append(trace.strText.mid(match.capturedLength()));
        }
        return texts;
    }
    bool AnyTraceContains(const QString& strPart)
    {
        for (const EngineTrace& trace : m_Engine.Sink().Traces()) {
            if (trace.strText.contains(strPart))
                return true;
        }
        return false;
    }
    qsizetype Disconnects() { return m_Engine.Sink().CallsOf(QStringLiteral("OnUserDisconnect ")).size(); }

    void AddAccount(const QString& strName, const QString& strPassword, const AccountOptions& options = {})
    {
        CUserManager& users = Server().GetUserManager();
        QVERIFY(users.AddUser(strName, strPassword));
        CUser user;
        QVERIFY(users.GetUser(strName, user));
        user.m_bIsAdministrator = options.bAdministrator;
        user.m_bAccountDisabled = options.bDisabled;
        user.m_bAllowChangePassword = options.bAllowChangePassword;
        QVERIFY(users.UpdateUser(strName, user));
    }

    // Connects and reads the greeting.
    bool Connect(FtpTestClient& client) { return client.connect(Port()) && client.expect(220); }

    bool ConnectAndLogin(FtpTestClient& client, const QString& strName, const QString& strPassword)
    {
        return Connect(client) && client.expectAfter(QStringLiteral("USER ") + strName, 331)
            && client.expectAfter(QStringLiteral("PASS ") + strPassword, 230);
    }

    // A new client is still served as usual.
    bool ServesNewClient()
    {
        FtpTestClient client;
        return Connect(client) && client.expectAfter(QStringLiteral("USER nobody"), 331)
            && client.expectAfter(QStringLiteral("QUIT"), 221);
    }

    // Waits until every connection has ended on its own (its client closed).
    bool AllConnectionsEnd()
    {
        return QTest::qWaitFor([this] { return Server().GetLiveThreadCount() == 0; },
                               FtpTestClient::DefaultTimeoutMs);
    }

private:
    EngineHarness m_Engine;
};
