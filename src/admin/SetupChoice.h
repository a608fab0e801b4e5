#pragma once

#include <QString>

// What the system setup wizard ends with: the control port and the
// passive-mode settings for the general tab, and whether the account wizard
// comes next.
struct CSetupChoice
{
    int nPort = 0;
    QString strAddress; // the passive-address setting
    int nMinPassivePort = 0;
    int nMaxPassivePort = 0;
    bool bRunAccountWizard = false;
};
