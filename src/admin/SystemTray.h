#pragma once

#include <QObject>
#include <QString>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

// The icon in the desktop's notification area, with its tip and its menu,
// when the desktop has a tray; without one every call does nothing and
// IsAvailable() is false, so the window never hides where nothing could
// bring it back.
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

signals:
    void DoubleClicked();

private:
    QString m_strTip;
    QMenu* m_pMenu = nullptr;           // owned; null without a tray
    QSystemTrayIcon* m_pIcon = nullptr; // child of this; null without a tray
};
