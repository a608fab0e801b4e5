#pragma once

// A server in this process on a free loopback port, with a temporary data
// folder and a settings file, whose event sink writes down every call, for
// the engine tests. The server lives on the test's thread; FtpTestClient and
// QTRY_* keep that thread's events flowing while they wait.

#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "server/FTPEventSink.h"
#include "server/FTPServer.h"
#include "server/SoundPlayer.h"
#include "support/FtpTestClient.h"
#include "support/TestData.h"

#include <QDir>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

struct EngineTrace
{
    int nLevel;
    QString strText;
};

// Every call as one text, "OnUserConnect 1234 <未知> 127.0.0.1", in the order
// of the calls; trace lines separately. The server calls it on the main
// thread only, which is the test's.
class EngineSink : public CFTPEventSink
{
public:
    void OnUserConnect(unsigned id, const QString& user, const QString& address) override
    {
        Record(QStringLiteral("OnUserConnect %1 %2 %3").arg(id).arg(user, address));
    }
    void OnUserDisconnect(unsigned id, const QString& user) override
    {
        Record(QStringLiteral("OnUserDisconnect %1 %2").arg(id).arg(user));
    }
    void OnUserStatus(unsigned id, const QString& status) override
    {
        Record(QStringLiteral("OnUserStatus %1 %2").arg(id).arg(status));
    }
    void OnTraceMessage(int level, const QString& text) override { m_Traces.append({level, text}); }
    void OnTotalReceived(quint64 bytes) override { Record(QStringLiteral("OnTotalReceived %1").arg(bytes)); }
    void OnTotalSent(quint64 bytes) override { Record(QStringLiteral("OnTotalSent %1").arg(bytes)); }
    void OnCounterChanged(int index, int value) override
    {
        Record(QStringLiteral("OnCounterChanged %1 %2").arg(index).arg(value));
    }
    void OnGuestMessage(const QString& user, const QString& address, const QString& text) override
    {
        Record(QStringLiteral("OnGuestMessage %1 %2 %3").arg(user, address, text));
    }
    void OnTransferProgress(unsigned id, int percent) override
    {
        Record(QStringLiteral("OnTransferProgress %1 %2").arg(id).arg(percent));
    }
    void OnTransferSpeed(unsigned id, int speed) override
    {
        Record(QStringLiteral("OnTransferSpeed %1 %2").arg(id).arg(speed));
    }
    void OnAddressBlocked(const QString& address) override { Record(QStringLiteral("OnAddressBlocked ") + address); }

    const QStringList& Calls() const { return m_Calls; }
    // The calls that begin with `prefix`.
    QStringList CallsOf(const QString& prefix) const { return m_Calls.filter(QRegularExpression(u'^' + QRegularExpression::escape(prefix))); }
    const QList<EngineTrace>& Traces() const { return m_Traces; }
    bool HasTrace(int nLevel, const QString& strText) const
    {
        for (const EngineTrace& trace : m_Traces) {
            if (trace.nLevel == nLevel && trace.strText == strText)
                return true;
        }
        return false;
    }
    int TraceIndex(const QString& strText) const
    {
        for (qsizetype i = 0; i < m_Traces.size(); ++i) {
            if (m_Traces[i].strText == strText)
                return int(i);
        }
        return -1;
    }
    // The thread ids of the connections the server reported, in order.
    QList<unsigned> ConnectedIds() const
    {
        QList<unsigned> ids;
        for (const QString& call : CallsOf(QStringLiteral("OnUserConnect "))) {
            const unsigned id = call.section(u' ', 1, 1).toUInt();
            if (!ids.contains(id))
                ids.append(id);
        }
        return ids;
    }
    void Clear()
    {
        m_Calls.clear();
        m_Traces.clear();
    }

private:
    void Record(const QString& call) { m_Calls.append(call); }

    QStringList m_Calls;
    QList<EngineTrace> m_Traces;
};

// Events become visible through their sound: every event of events.xml
// "plays" a sound named like the event, and this player writes the names
// down. Events fire on connection threads too, hence the lock.
class RecordingSoundPlayer : public CSoundPlayer
{
public:
    void Play(const QString& strPath) override
    {
        QMutexLocker lock(&m_Lock);
        m_Played.append(strPath);
    }
    QStringList Played() const
    {
        QMutexLocker lock(&m_Lock);
        return m_Played;
    }

private:
    mutable QMutex m_Lock; // guards m_Played
    QStringList m_Played;
};

class EngineHarness
{
public:
    EngineHarness()
    {
        SetAppDirectoryOverride(m_Dir.path());
        m_Settings.SetIniPath(m_Dir.filePath(QStringLiteral("Tarvex.ini")));
        m_pServer = std::make_unique<CFTPServer>();
        m_pServer->SetAppSettings(&m_Settings);
        m_pServer->SetEventSink(&m_Sink);
        m_pServer->SetPort(0);
    }

    ~EngineHarness()
    {
        m_pServer.reset(); // stops the server while the sink still exists
        SetAppDirectoryOverride(QString());
    }

    bool Start() { return m_pServer->Start(); }

    // Every event "plays" its own name (see RecordingSoundPlayer); takes
    // effect at the next Start.
    void RecordEvents()
    {
        static const char* const events[] = {
            "DOWNLOAD_OK", "UPLOAD_OK", "DOWNLOAD_FAILED", "UPLOAD_FAILED", "FILE_DELETED", "FILE_RENAMED",
            "DIRECTORY_CREATED", "DIRECTORY_DELETED", "CLIENT_CONNECTED", "CLIENT_DISCONNECTED", "USER_LOGGEDIN",
            "CONNECTION_LIMIT_REACHED", "CONNECTIONPERIP_LIMIT_REACHED"};
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"Unicode\"?>\r\n"
                                      "<EVENTS Description=\"Quillon Tarvex Events\" >\r\n");
        for (const char* event : events) {
            const QString name = QString::fromLatin1(event);
            text += QStringLiteral("\t<EVENT>\r\n\t\t<NAME>%1</NAME>\r\n\t\t<SOUND>%1</SOUND>\r\n\t</EVENT>\r\n").arg(name);
        }
        text += QStringLiteral("</EVENTS>\r\n");
        QVERIFY(TestData::writeAll(FilePath(QStringLiteral("events.xml")), TestData::utf16WithBom(text)));
        m_pServer->SetSoundPlayer(&m_Player);
    }
    QStringList Events() const { return m_Player.Played(); }
    CFTPServer& Server() { return *m_pServer; }
    EngineSink& Sink() { return m_Sink; }
    CAppSettings& Settings() { return m_Settings; }
    QString FilePath(const QString& name) const { return m_Dir.filePath(name); }
    quint16 Port() const { return quint16(m_pServer->GetListeningPort()); }

    // Connects and returns the first reply (greeting or refusal).
    QString Connect(FtpTestClient& client)
    {
        return client.connect(Port()) ? client.readReply() : QString();
    }

private:
    QTemporaryDir m_Dir;
    CAppSettings m_Settings;
    EngineSink m_Sink;
    RecordingSoundPlayer m_Player;
    std::unique_ptr<CFTPServer> m_pServer;
};

// Entries of a /proc folder: the process's threads or descriptors.
inline int CountProcEntries(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}
