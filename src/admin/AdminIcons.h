#pragma once

#include <QColor>
#include <QIcon>

// The window's icons, painted here rather than loaded: a lamp of the status
// bar, the window and tray icons for the two server states, the tool bar's
// buttons and one icon per page.
QIcon LampIcon(const QColor& color);
QIcon RunningIcon();
QIcon StoppedIcon();
QIcon StartButtonIcon();
QIcon StopButtonIcon();
QIcon HomeButtonIcon();
QIcon PageIcon(int nPageType);
