#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's handler of a url scheme (the viewer of local
// files, the web browser): a test hands it to QDesktopServices::setUrlHandler
// with the slot "Open", and it keeps what it was asked to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened << url; }
};
