#pragma once

#include <QString>

// The texts that name a data connection's address: the argument of PORT and
// the reply to PASV.

struct CPortArgument
{
    QString strAddress; // "%d.%d.%d.%d" of the first four numbers, unchecked
    int nPort = -1;     // fifth * 256 + sixth, unchecked
};

// "h1,h2,h3,h4,p1,p2", white space allowed around each number. Each number
// is read the way atoi reads: an optional sign and the digits up to the
// first other character, 0 when there are none. False unless there are
// exactly six parts.
bool ParsePortArgument(const QString& strArgument, CPortArgument& rResult);

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)".
QString PassiveModeReply(const QString& strAddress, quint16 nPort);
