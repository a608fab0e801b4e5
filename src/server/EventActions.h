#pragma once

#include "foundation/TokenBucket.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class CSoundPlayer;

// One slot of the event action table: what to do when the named event fires.
struct CEventAction
{
    QString m_strName;        // event name, e.g. UPLOAD_OK
    QString m_strSound;       // sound file; empty = no sound
    QString m_strApplication; // program to start; empty = none
    QString m_strArguments;   // argument text with %USERNAME% and friends

    bool operator==(const CEventAction&) const = default;
};

// The operator's event actions, loaded from events.xml: for each event a
// sound to play and/or a program to start with details of the event in its
// arguments.
//
// Programs are started directly, never through a shell. The argument text is
// split into arguments first (white space separates, double quotes group,
// as QProcess::splitCommand reads it), and only then are the placeholders
// replaced inside each argument, so a user or file name can neither add
// arguments nor run commands. An argument that was only a placeholder stays
// an argument when its value is empty, so positions do not shift.
//
// Each placeholder is replaced once, in one pass over the argument: a value
// that itself reads like a placeholder (a user named "%IPADDRESS%") stays as
// it is.
//
// Starting programs is rate limited per slot (ProgramBurst, ProgramsPerSecond);
// a start over the limit is skipped with a trace line.
//
// Threads: Reload runs on the main thread; Fire may run on any thread
// (connection threads fire the limit events) and never waits for another
// thread. m_Lock guards m_Slots and m_StartLimits; the sound player and the
// trace callback are set before the first Fire and not changed while events
// fire.
class CEventActions
{
public:
    static constexpr int SLOT_COUNT = 14;
    // Starting a program costs a fork and an exec, and most events are a
    // client's to cause at will (connecting, a tiny upload, a login): without
    // a limit one client could start programs faster than they end, until
    // the machine has no processes left. An operator's program still runs
    // for every event of an ordinary pace.
    static constexpr int ProgramBurst = 10;
    static constexpr int ProgramsPerSecond = 2;
    using TraceCallback = std::function<void(int nLevel, const QString& text)>;

    CEventActions();
    CEventActions(const CEventActions&) = delete;
    CEventActions& operator=(const CEventActions&) = delete;

    // Null: no sound is played.
    void SetSoundPlayer(CSoundPlayer* pPlayer) { m_pSoundPlayer = pPlayer; }
    // Receives "[%u] 無法執行應用程式： %s" at level 3 when a program cannot
    // be started, and "[%u] 應用程式啟動過於頻繁，略過： %s" when a start is
    // over the limit; called on the thread that fired the event.
    void SetTraceCallback(TraceCallback callback) { m_TraceCallback = std::move(callback); }

    // Fills the slots from the EVENT children of the file's root, in file
    // order, up to SLOT_COUNT; slots beyond the last EVENT keep what they
    // held. False, with the table unchanged, when the file cannot be read.
    bool Reload(const QString& strPath);
    CEventAction GetSlot(int nIndex) const;

    // Runs the first slot whose name equals `strEvent` (case ignored), if any.
    void Fire(const QString& strEvent, const QString& strUser, const QString& strAddress,
              const QString& strFullName) const;

    // The program's arguments for one event (see the class comment).
    static QStringList BuildArguments(const QString& strArgumentText, const QString& strUser,
                                      const QString& strAddress, const QString& strFullName);
    // The part of a local path after its last "/" (the whole path without one).
    static QString FileNamePart(const QString& strFullName);

private:
    // The index of the slot, -1 when none matches.
    int FindSlot(const QString& strEvent, CEventAction& action) const;
    bool MayStartProgram(int nSlot) const;
    void StartApplication(const CEventAction& action, const QString& strUser,
                          const QString& strAddress, const QString& strFullName) const;
    void Trace(const QString& strFormat, const QString& strApplication) const;

    mutable QMutex m_Lock;
    std::array<CEventAction, SLOT_COUNT> m_Slots; // m_Lock
    mutable std::vector<CTokenBucket> m_StartLimits; // m_Lock, one per slot
    QElapsedTimer m_Clock; // started at construction, then only read
    CSoundPlayer* m_pSoundPlayer = nullptr;
    TraceCallback m_TraceCallback;
};
