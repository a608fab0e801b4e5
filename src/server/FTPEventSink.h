#pragma once

#include <QString>
#include <QtGlobal>

// What the server tells the administration side: connections, status texts,
// trace lines, statistics, guest messages, transfer figures and blocked
// addresses. The server calls it only on the main thread. Every operation
// does nothing by default, so a listener overrides only what it shows.
class CFTPEventSink
{
public:
    virtual ~CFTPEventSink() = default;

    // A connection started (user "<未知>"), or USER named its user.
    virtual void OnUserConnect(unsigned /*threadId*/, const QString& /*user*/, const QString& /*address*/) {}
    // A connection ended; user is the name given with USER.
    virtual void OnUserDisconnect(unsigned /*threadId*/, const QString& /*user*/) {}
    virtual void OnUserStatus(unsigned /*threadId*/, const QString& /*status*/) {}
    // Level 0 information, 1 command received, 2 reply sent, 3 error.
    virtual void OnTraceMessage(int /*level*/, const QString& /*text*/) {}
    // The lowest trace level this sink shows, NoTraceLevel for none: lines
    // below it are not even sent, which spares the connections and the main
    // thread the work. A sink whose answer changes calls the server's
    // RefreshTraceLevel.
    static constexpr int NoTraceLevel = 4;
    virtual int LowestTraceLevel() const { return 0; }
    virtual void OnTotalReceived(quint64 /*bytes*/) {}
    virtual void OnTotalSent(quint64 /*bytes*/) {}
    // index: one of the COUNTER_* indexes of ServerMessages.h.
    virtual void OnCounterChanged(int /*index*/, int /*value*/) {}
    virtual void OnGuestMessage(const QString& /*user*/, const QString& /*address*/, const QString& /*text*/) {}
    // percent is -1 while no download runs.
    virtual void OnTransferProgress(unsigned /*threadId*/, int /*percent*/) {}
    virtual void OnTransferSpeed(unsigned /*threadId*/, int /*speed*/) {}
    // The address reached the failed-login limit.
    virtual void OnAddressBlocked(const QString& /*address*/) {}
};
