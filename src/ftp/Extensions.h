#pragma once

#include "ftp/FileHash.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The texts of the extensions every logged-in user may use: FEAT and XCRC.

// The FEAT reply, one text of several lines. UTF8 is offered only when the
// session may switch to UTF-8; the list names only what the server really
// runs, so a client that reads it falls back cleanly for anything else.
// `extensionsHash`, given when the session runs the extensions, adds them,
// with the session's HASH algorithm marked, and `strMlstFeature` (the MLST
// line with the session's facts) when given. bTls, while the session has
// TLS, adds AUTH TLS, PBSZ and PROT. The features are in alphabetical order.
QString FeatReply(bool bEnableUtf8, bool bTls, std::optional<HashAlgorithm> extensionsHash = std::nullopt,
                  const QString& strMlstFeature = QString());

// The file an XCRC argument names: the text between the first double quote
// and the next one (or the end) when there is a quote, so that start and end
// positions after the name are ignored; otherwise the whole argument. Trailing
// white space is removed first.
QString XcrcFileName(const QString& strArgument);

// "250 " and the checksum in upper-case hexadecimal without leading zeros.
QString XcrcReply(quint32 nCrc);
