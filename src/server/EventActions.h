#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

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
// Threads: Reload runs on the main thread; Fire may run on any thread
// (connection threads fire the limit events) and never waits for another
// thread. m_Lock guards m_Slots; the sound player and the trace callback are
// set before the first Fire and not changed while events fire.
class CEventActions
{
public:
    static constexpr int SLOT_COUNT = 14;
    using TraceCallback = std::function<void(int nLevel, const QString& text)>;

    CEventActions() = default;
    CEventActions(const CEventActions&) = delete;
    CEventActions& operator=(const CEventActions&) = delete;

    // Null: no sound is played.
    void SetSoundPlayer(CSoundPlayer* pPlayer) { m_pSoundPlayer = pPlayer; }
    // Receives "[%u] 無法執行應用程式： %s" at level 3 when a program cannot
    // be started; called on the thread that fired the event.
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
    bool FindSlot(const QString& strEvent, CEventAction& action) const;
    void StartApplication(const CEventAction& action, const QString& strUser,
                          const QString& strAddress, const QString& strFullName) const;

    mutable QMutex m_Lock;
    std::array<CEventAction, SLOT_COUNT> m_Slots; // m_Lock
    CSoundPlayer* m_pSoundPlayer = nullptr;
    TraceCallback m_TraceCallback;
};
