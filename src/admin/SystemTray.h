#pragma once

#include <QObject>
#include <QString>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

// The icon in the desktop's notification area, with its tip and its menu,
// when the desktop has a tray; without one nothing is shown and
// IsAvailable() is false, so the window never hides where nothing could
// bring it back. The menu is built either way.
//
// Threads: main thread only.
class CSystemTray : public QObject
{
    Q_OBJECT

public:
    explicit CSystemTray(QObject* parent = nullptr);
    ~CSystemTray() override;

    bool IsAvailable() const { return m_pIcon != nullptr; }
    void SetIcon(const QIcon& icon);
    void SetTip(const QString& tip);
    QString Tip() const { return m_strTip; }
    // The menu item runs `pCommand`, under the tray menu's own text.
    void AddMenuItem(const QString& text, QAction* pCommand);
    // The menu of a right click on the icon.
    QMenu* Menu() const { return m_pMenu; }

signals:
    void DoubleClicked();

private:
    QString m_strTip;
    QMenu* m_pMenu;                     // owned
    QSystemTrayIcon* m_pIcon = nullptr; // child of this; null without a tray
};
