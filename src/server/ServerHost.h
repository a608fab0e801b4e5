#pragma once

#include "server/FTPEventSink.h"

#include <QString>
#include <cstdio>
#include <memory>
#include <optional>

class CAppSettings;
class CFTPServer;
class CLogFile;
class CTraceStream;

// What a program that runs the server does besides showing it: pushes the
// settings of Tarvex.ini into the server, loads and saves the persisted
// counters, writes trace lines to the trace log (and, for a program without
// a window, to a stream with their level), and adds an address blocked
// after failed logins to the IP filter list. The administration window and
// the headless program both use it, so they run the server the same way.
//
// As the server's event sink it passes every notification on to an optional
// further sink (the window) after doing its own part.
//
// Threads: main thread only, like the server's sink calls.
class CServerHost : public CFTPEventSink
{
public:
    // Becomes the server's event sink and hands it the settings. The log may
    // be null (no trace log). All three must outlive the host.
    CServerHost(CFTPServer& server, CAppSettings& settings, CLogFile* pLogFile);
    ~CServerHost() override;
    CServerHost(const CServerHost&) = delete;
    CServerHost& operator=(const CServerHost&) = delete;

    // Receives every notification after the host; null for none.
    void SetForwardSink(CFTPEventSink* pSink);
    // Each trace line also goes to `pStream` as "L<level> <text>", written
    // whenever this thread is about to wait; null: off.
    void SetTraceStream(std::FILE* pStream);
    // A port that wins over the Port setting at every apply (a command-line
    // choice for one run); nullopt: the setting.
    void SetPortOverride(std::optional<int> nPort) { m_nPortOverride = nPort; }
    // The trace log the host writes to; null when there is none.
    CLogFile* LogFile() const { return m_pLogFile; }

    // The apply step: every server setting read from Tarvex.ini and pushed
    // into the server, the trace log's level and the code page included.
    // Run it before every start and after every change of the settings.
    void ApplySettings();
    // What a running server does when the operator asks it to read its files
    // again: the apply step, then users.xml, iplist.xml and events.xml
    // reloaded while every connection goes on (a session keeps its copy of
    // its account). A file that cannot be used leaves the old data in place
    // and says why in the trace.
    void ReloadFiles();
    // Puts the persisted counters and byte totals into the server, moving
    // older 32-bit totals into the 64-bit keys, and reports each through
    // OnCounterChanged / OnTotalReceived / OnTotalSent.
    void LoadStatistics();
    void SaveStatistics();
    // The end of a run: stops the server, then saves the counters, so the
    // connections the stop ends are counted too.
    void Shutdown();

    // CFTPEventSink
    void OnUserConnect(unsigned threadId, const QString& user, const QString& address) override;
    void OnUserDisconnect(unsigned threadId, const QString& user) override;
    void OnUserStatus(unsigned threadId, const QString& status) override;
    void OnTraceMessage(int level, const QString& text) override;
    // The lowest level that the log, the stream or the forward sink shows.
    int LowestTraceLevel() const override;
    void OnTotalReceived(quint64 bytes) override;
    void OnTotalSent(quint64 bytes) override;
    void OnCounterChanged(int index, int value) override;
    void OnGuestMessage(const QString& user, const QString& address, const QString& text) override;
    void OnTransferProgress(unsigned threadId, int percent) override;
    void OnTransferSpeed(unsigned threadId, int speed) override;
    void OnAddressBlocked(const QString& address) override;

private:
    void ApplyCodePage();
    void ApplyTls();
    // False when users.xml could not be used (the trace says why).
    bool ReloadAccounts();
    // Traces why a file keeps its old data.
    void TraceReloadFailure(const QString& fileName, const QString& reason);
    // Adds the address to the IP filter list as a range of one, unless an
    // entry's low end is that address (HasEntryWithLowEnd), and saves the
    // list.
    void AddToIPList(const QString& address);

    CFTPServer& m_Server;
    CAppSettings& m_Settings;
    CLogFile* m_pLogFile;
    CFTPEventSink* m_pForwardSink = nullptr;
    std::unique_ptr<CTraceStream> m_pTraceStream;
    std::optional<int> m_nPortOverride;
};
