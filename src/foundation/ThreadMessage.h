#pragma once

#include <QString>
#include <QtGlobal>

// One numbered message handed from one thread to another (a trace line, a
// byte count, a request to drop the data connection, ...). The numbers are the
// WM_ values the server and its connections agree on. The text travels by
// value: the receiver owns its copy, and it is freed with the message whether
// the message is handled, removed unhandled or still waiting when the queue
// goes away.
struct CThreadMessage
{
    int nMessage = 0;
    quintptr wParam = 0;
    QString strText;
};
