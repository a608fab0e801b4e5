#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

// The bytes a control connection has received but not yet run, cut into
// command lines at CR LF. A line is complete only with its CR LF: a command
// that reaches us in several TCP segments waits until its end arrives and is
// run once, whole. A bare LF is part of the line.
//
// At most MAX_WAITING_BYTES may wait, so a command line with its CR LF is at
// most that long; a client that sends more without a line end is refused.
class CReceiveBuffer
{
public:
    static constexpr int MAX_WAITING_BYTES = 4096;

    // How many bytes the next read should ask for: the free space, so that a
    // client sending many commands at once is never refused for it; a whole
    // block when the buffer is full, so that an endless line is noticed.
    int NextReadSize() const;

    // Appends the bytes unless the waiting bytes would then exceed the bound;
    // false, with nothing appended, in that case.
    bool Append(QByteArrayView bytes);

    // The next complete line without its CR LF (possibly empty), left in
    // place until DropLine and valid until the buffer changes; nothing when
    // no CR LF is waiting. Every command line is read here once: a copy of
    // its own would cost an allocation per command.
    std::optional<QByteArrayView> FirstLine() const;
    // Removes the line that FirstLine returned, with its CR LF.
    void DropLine(QByteArrayView line);
    // The first complete line from byte nFrom on (a line's first byte) that
    // `wanted` accepts, taken out from among the others, which keep their
    // order and place; nothing when no line is accepted.
    std::optional<QByteArray> TakeFirstLineWhere(const std::function<bool(const QByteArray&)>& wanted,
                                                 qsizetype nFrom);
    // Where the line after the complete ones begins.
    qsizetype CompleteLinesSize() const;
    // The start of a line whose CR LF has not arrived yet (possibly empty).
    QByteArrayView UnfinishedLine() const { return QByteArrayView(m_bytes).sliced(CompleteLinesSize()); }

    bool IsEmpty() const { return m_bytes.isEmpty(); }
    qsizetype WaitingBytes() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
};
