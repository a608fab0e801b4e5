/*
 * Collects trace lines from any thread and shows them in a coloured list. AddTraceLine stamps and
 * queues a line under m_QueueLock and posts ShowQueuedLines unless a call is already waiting; that
 * method empties the queue on the main thread and trims the list. Copy and Export read the list
 * itself, so lines still queued are not in their text.
 */
#include "admin/TracePage.h"


#include "admin/PageControls.h"
#include "admin/TextExport.h"
#include "controls/ColorListBox.h"
#include "foundation/AppSettings.h"
#include "foundation/LocalClock.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kSettings = u"Settings";
constexpr int ListId = 1000;

// Indexed by the Option enum, so both orders must match; NewestFirst is stored under
// "SortAscending".
constexpr QStringView kOptionKeys[CTracePage::OptionCount] = {u"ShowDate", u"ShowTime",
                                                              u"SortAscending"};

QColor LevelColor(int nLevel)
{
    switch (nLevel) {
    case 1: // command received
        return QColor(0, 130, 0);
    case 2: // reply sent
        return QColor(0, 0, 255);
    case 3: // error
        return QColor(255, 0, 0);
    default:
        return QApplication::palette().color(QPalette::WindowText);
    }
}
} // namespace

// At least one entry is kept even when the setting is zero or negative, because the trimming below
// needs a positive limit.
CTracePage::CTracePage(CAppSettings& settings, QWidget* parent)
    : QWidget(parent), m_Settings(settings), m_pList(new CColorListBox(this)),
      m_nMaxEntries(std::max(1, settings.GetInt(kSettings, u"MaxEntries")))
{
    for (int i = 0; i < OptionCount; ++i)
        m_Options[i] = settings.GetBool(kSettings, kOptionKeys[i]);
    m_pList->setObjectName(u"traceList"_s);
    m_pList->setProperty("controlId", ListId);
    m_pList->SetCustomSelectionColor(true);
    FillPage(*this, *m_pList);
}

void CTracePage::AddTraceLine(int nLevel, const QString& text)
{
    // The prefix is made here, on the calling thread, so it shows when the line arrived and not
    // when it was drawn.
    CLogMsg line{nLevel, Prefix() + text};
    QMutexLocker lock(&m_QueueLock);
    m_Queue.push_back(std::move(line));
    if (m_bDrainPosted)
        return;
    m_bDrainPosted = true;
    QMetaObject::invokeMethod(this, &CTracePage::ShowQueuedLines, Qt::QueuedConnection);
}

QString CTracePage::Prefix() const
{
    const bool bDate = IsOn(ShowDate);
    const bool bTime = IsOn(ShowTime);
    if (!bDate && !bTime)
        return {};
    // Date and time come from one clock reading, so they cannot fall on different sides of
    // midnight.
    const CLocalTime now = LocalTimeNow();
    QString prefix;
    if (bDate)
        prefix = DayStamp(now);
    if (bTime)
        prefix += ClockStamp(now);
    return prefix;
}

void CTracePage::ShowQueuedLines()
{
    std::deque<CLogMsg> lines;
    {
        // The lock covers just the swap, so threads adding lines do not wait for drawing. The flag
        // is cleared under the same lock: a line queued afterwards posts a new drain and cannot be
        // left behind.
        QMutexLocker lock(&m_QueueLock);
        lines.swap(m_Queue);
        m_bDrainPosted = false;
    }
    // Lines that the limit would remove at once are never shown.
    if (lines.size() > size_t(m_nMaxEntries))
        lines.erase(lines.begin(), lines.end() - m_nMaxEntries);
    const bool bNewestFirst = IsOn(NewestFirst);
    // With a limit of 100, 98 lines shown and 5 waiting, 3 are removed. They go from the end
    // opposite to where new lines are inserted. takeItem gives up ownership, hence the delete.
    const int nExcess = m_pList->count() + int(lines.size()) - m_nMaxEntries;
    for (int i = 0; i < nExcess; ++i)
        delete m_pList->takeItem(bNewestFirst ? m_pList->count() - 1 : 0);
    for (const CLogMsg& line : lines)
        m_pList->InsertLine(bNewestFirst ? 0 : m_pList->count(), line.strText,
                            LevelColor(line.nLevel));
}

void CTracePage::Toggle(Option option)
{
    const bool bOn = !IsOn(option);
    m_Options[option] = bOn;
    m_Settings.WriteBool(kSettings, kOptionKeys[option], bOn);
}

QString CTracePage::AllLines() const
{
    QString text;
    // Goes from top to bottom in the order shown, with a line end after the last line too.
    for (int i = 0; i < m_pList->count(); ++i)
        text += m_pList->item(i)->text() + u"\r\n"_s;
    return text;
}

void CTracePage::Copy() const
{
    CopyToClipboard(AllLines());
}

void CTracePage::Export()
{
    ExportToFile(this, {u"trace.txt"_s, u"文字檔 (*.txt);;所有檔案 (*.*)"_s, u"無法開啟檔案"_s},
                 AllLines());
}

void CTracePage::Clear()
{
    m_pList->clear();
}

void CTracePage::SetContextMenu(QMenu& menu)
{
    AttachContextMenu(*m_pList, menu);
}
