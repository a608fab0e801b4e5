#pragma once

#include <QString>

// One folder of an account: a physical folder that the user sees either as
// the root of the session (the home folder) or under an alias in that root,
// with what the user may do in it. A value type: the account store hands out
// copies, so a copy may travel to any thread.
class CDirectory
{
public:
    QString m_strDir;   // physical path on this machine
    QString m_strAlias; // name shown in the user's root; empty for the home folder
    bool m_bAllowDownload = false;
    bool m_bAllowUpload = false;
    bool m_bAllowRename = false;
    bool m_bAllowDelete = false;
    bool m_bAllowCreateDirectory = false;
    bool m_bAllowList = false;
    bool m_bIsHomeDir = false;

    bool operator==(const CDirectory&) const = default;
};
