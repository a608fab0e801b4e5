#pragma once

#include "ftp/MachineListing.h"

#include <QByteArray>
#include <QString>

class CVirtualFileSystem;

// How a listing shows its entries.
struct ListingOptions
{
    bool bNamesOnly = false;       // NLST: the names alone
    bool bShowHiddenFiles = false; // names beginning with "." are listed too
    bool bUtc = false;             // dates in UTC rather than local time
    // NLST of the extensions: each name follows the argument's path, so that
    // "NLST sub/*.txt" gives "sub/a.txt", which the client can fetch as it is.
    bool bPathInFront = false;
    // MLSD and MLST: the facts of RFC 3659 in front of each name, in place
    // of the UNIX-like line (none selected: the name alone after a space).
    bool bFacts = false;
    MlstFacts facts = 0;
};

// The argument of LIST or NLST without its option words: a "-" at the start
// or after a space opens an option, which the next space closes; the rest is
// kept and trimmed. "-la /pub" gives "/pub", "/a-b" stays.
QString StripListOptions(const QString& strArgument);

// Whether the option words of a LIST or NLST argument ask for hidden
// entries, as "ls -a" and "ls -A" do: "-la /pub" does, "/a-b" does not.
bool ListOptionsShowHidden(const QString& strArgument);

// Takes a wildcard off the last step of the path: "/pub/*.txt" leaves
// "/pub" and the pattern "*.txt", "*.txt" leaves an empty path. Separators
// are unified first; wildcards in earlier steps are not recognised.
void SplitWildcard(QString& strPath, QString& strPattern);

// The folder search's own name match: "*" and "?", without regard to case,
// and a pattern ending in ".*" also matches names without any dot ("*.*"
// matches every name).
bool MatchSearchPattern(const QString& strName, const QString& strPattern);

// The text of a listing of the argument (options already removed; an empty
// path is the current directory), built in one pass over the folder in the
// order the file system gives: one line per entry that passes the hidden
// rule and the account's type filter, then, in the root, one folder line per
// virtual directory whose folder exists. Lines end in CR LF.
// Returns ACCESS_OK with the text in UTF-8, or why nothing can be listed
// (ACCESS_NOT_FOUND, ACCESS_DIR_NOT_FOUND or ACCESS_DENIED).
int BuildListingText(const CVirtualFileSystem& fileSystem, const QString& strArgument,
                     const ListingOptions& options, QByteArray& text);

// The MLSD text of a folder (no wildcards: the path is taken as it is; an
// empty path is the current directory): one line of facts and name per
// entry that passes the rules of BuildListingText, the virtual directories
// in the root included. Returns ACCESS_OK, ACCESS_DIR_NOT_FOUND (no such
// folder; the path may still name a file), or ACCESS_DENIED.
int BuildMachineListingText(const CVirtualFileSystem& fileSystem, const QString& strPath,
                            const ListingOptions& options, QByteArray& text);

// The MLST entry of a file or folder: its facts, then its virtual path
// (the entry line of RFC 3659 without its leading space and line end). The
// path is checked as LIST checks it, and a file LIST would not show (hidden,
// or refused by the type filter) counts as missing. Returns ACCESS_OK,
// ACCESS_NOT_FOUND or ACCESS_DENIED.
int BuildMachineEntry(const CVirtualFileSystem& fileSystem, const QString& strPath, const ListingOptions& options,
                      QByteArray& entry);
