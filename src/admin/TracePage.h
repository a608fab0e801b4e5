#pragma once

#include <QMutex>
#include <QString>
#include <QWidget>
#include <atomic>
#include <deque>

class CAppSettings;
class CColorListBox;
class QMenu;

// A trace line waiting to be shown: its level and its text with the prefix.
struct CLogMsg
{
    int nLevel = 0;
    QString strText;
};

// The trace page: the server's messages, one coloured line each, with an
// optional date and time in front. Lines arrive from any thread into a
// queue; the main thread drains the whole queue in one step on its next
// event-loop turn and keeps at most MaxEntries lines, so a flood of lines
// never stalls the window.
//
// The three display options are read from Tarvex.ini at construction and
// written back at once when toggled; they affect only lines added later.
class CTracePage : public QWidget
{
    Q_OBJECT

public:
    enum Option
    {
        ShowDate,
        ShowTime,
        NewestFirst,
        OptionCount
    };

    explicit CTracePage(CAppSettings& settings, QWidget* parent = nullptr);

    // Any thread.
    void AddTraceLine(int nLevel, const QString& text);

    // Main thread, like everything below.
    bool IsOn(Option option) const { return m_Options[option].load(); }
    void Toggle(Option option);
    void Copy() const;
    void Export();
    void Clear();
    void SetContextMenu(QMenu& menu);

    int MaxEntries() const { return m_nMaxEntries; }

private:
    QString Prefix() const;
    void ShowQueuedLines();
    QString AllLines() const;

    CAppSettings& m_Settings;
    CColorListBox* m_pList;
    const int m_nMaxEntries;
    // Written on the main thread, read by the threads that add lines.
    std::atomic<bool> m_Options[OptionCount];
    QMutex m_QueueLock;
    std::deque<CLogMsg> m_Queue; // guarded by m_QueueLock
    bool m_bDrainPosted = false; // guarded by m_QueueLock
};
