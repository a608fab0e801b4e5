#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The operator's manual: index.html in the folder "manual" beside the
// executable, or in share/doc/tarvex/manual of the installation; `section`
// names an anchor in it. Where neither exists, the place beside the
// executable, so that the message names where the manual belongs.
QUrl ManualUrl(const QString& section = QString());

// The support page: the manual's section on where to get help, as the
// project has no web site of its own.
QUrl SupportUrl();

// Opens `url` with the desktop's handler (the browser for a page, the
// desktop's viewer for a file). A local file that does not exist, or a url
// the desktop cannot open, is reported to the operator in a box with
// `caption`; false then.
bool OpenWithDesktop(QWidget* pParent, const QUrl& url,
                     const QString& caption = QStringLiteral("Quillon Tarvex"));
