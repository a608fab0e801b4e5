/*
 * Wraps the desktop's tray icon and forwards its double click as a signal. The menu exists even
 * without a tray, so callers can fill it and set icon and tip without asking first.
 */
#include "admin/SystemTray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

// A QMenu takes only a widget as parent and the tray icon does not own its context menu, so the
// destructor deletes it.
CSystemTray::CSystemTray(QObject* parent) : QObject(parent), m_pMenu(new QMenu)
{
    m_pMenu->setObjectName(QStringLiteral("trayMenu"));
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_pIcon = new QSystemTrayIcon(this);
    m_pIcon->setContextMenu(m_pMenu);
    connect(m_pIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    emit DoubleClicked();
            });
    m_pIcon->show();
}

CSystemTray::~CSystemTray()
{
    delete m_pMenu;
}

void CSystemTray::SetIcon(const QIcon& icon)
{
    if (m_pIcon)
        m_pIcon->setIcon(icon);
}

void CSystemTray::SetTip(const QString& tip)
{
    m_strTip = tip;
    if (m_pIcon)
        m_pIcon->setToolTip(tip);
}

void CSystemTray::AddMenuItem(const QString& text, QAction* pCommand)
{
    QAction* pItem = m_pMenu->addAction(text);
    connect(pItem, &QAction::triggered, pCommand, &QAction::trigger);
    // The item follows its command's state (start only while stopped, ...).
    connect(pCommand, &QAction::enabledChanged, pItem, &QAction::setEnabled);
    // enabledChanged reports later changes only, so the present state is copied once.
    pItem->setEnabled(pCommand->isEnabled());
}
