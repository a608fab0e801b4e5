/*
 * Shows the server's state, the byte totals and two lamps as permanent panes of a status bar. The
 * constructor makes the panes, and SetRunning changes the state text and both lamps in one call so
 * that they agree. The labels themselves hold the texts, which the getters read back.
 */
#include "admin/ServerStatusBar.h"

#include "admin/AdminIcons.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace {
constexpr int LampPixels = 14;

QString SizeOrError(const QString& size)
{
    // Null and empty differ here: QString() gives the error text, while an empty text that is not
    // null is shown as it is.
    return size.isNull() ? u"錯誤"_s : size;
}

QLabel* AddTextPane(QStatusBar* pBar, const char* name, int stretch)
{
    auto* pLabel = new QLabel(pBar);
    pLabel->setObjectName(QString::fromLatin1(name));
    pBar->addPermanentWidget(pLabel, stretch);
    return pLabel;
}
} // namespace

// Panes appear in the order the fields are declared in the class, because members are initialised
// in that order; moving a field moves its pane.
CServerStatusBar::CServerStatusBar(QWidget* parent)
    : QStatusBar(parent), m_pState(AddTextPane(this, "stateText", 1)),
      m_pReceived(AddTextPane(this, "receivedPane", 0)), m_pSent(AddTextPane(this, "sentPane", 0)),
      m_pRunLamp(AddLamp("runLamp")), m_pStopLamp(AddLamp("stopLamp"))
{
    SetRunning(false);
}

void CServerStatusBar::SetRunning(bool bRunning)
{
    m_pState->setText(bRunning ? u"伺服器已啟動"_s : u"伺服器已停止"_s);
    SetLamp(m_pRunLamp, bRunning ? u"green"_s : u"grey"_s);
    SetLamp(m_pStopLamp, bRunning ? u"grey"_s : u"red"_s);
}

void CServerStatusBar::SetReceivedText(const QString& size)
{
    m_pReceived->setText(u"已接收 %1 "_s.arg(SizeOrError(size)));
}

void CServerStatusBar::SetSentText(const QString& size)
{
    m_pSent->setText(u"已傳遞 %1"_s.arg(SizeOrError(size)));
}

QString CServerStatusBar::StateText() const
{
    return m_pState->text();
}

QString CServerStatusBar::ReceivedText() const
{
    return m_pReceived->text();
}

QString CServerStatusBar::SentText() const
{
    return m_pSent->text();
}

QLabel* CServerStatusBar::AddLamp(const char* name)
{
    QLabel* pLamp = AddTextPane(this, name, 0);
    pLamp->setFixedWidth(LampPixels);
    return pLamp;
}

void CServerStatusBar::SetLamp(QLabel* pLamp, const QString& colorName)
{
    pLamp->setPixmap(LampIcon(QColor::fromString(colorName)).pixmap(LampPixels, LampPixels));
    pLamp->setProperty("lamp", colorName);
}
