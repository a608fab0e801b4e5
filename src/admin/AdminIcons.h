#pragma once

#include <QColor>
#include <QIcon>

// The window's icons: a lamp of the status bar, the application's icon
// (window, running server in the tray, about box, home page banner), the
// tray icon of a stopped server, the tool bar's buttons, the wizards' and one
// icon per page. The application's two icons come from the SVGs of the
// resources (or the desktop's theme); the others are painted here.
QIcon LampIcon(const QColor& color);
QIcon AppIcon();
QIcon StoppedIcon();
QIcon SetupWizardIcon();
QIcon AccountWizardIcon();
QIcon StartButtonIcon();
QIcon StopButtonIcon();
QIcon HomeButtonIcon();
QIcon PageIcon(int nPageType);
