#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line of tarvexd asks for:
//   tarvexd [--data-dir DIR] [--port N]
//   tarvexd [--data-dir DIR] user add NAME (--password-stdin | --empty-password) [--home DIR]
//                                  [--rights WORDS|all] [--admin]
//   tarvexd [--data-dir DIR] user del NAME
//   tarvexd [--data-dir DIR] user list
//   tarvexd [--data-dir DIR] user passwd NAME (--password-stdin | --empty-password)
//   tarvexd [--data-dir DIR] user set NAME ATTRIBUTE VALUE
enum class DaemonCommand
{
    Serve,
    Help,
    UserAdd,
    UserDelete,
    UserList,
    UserPassword,
    UserSet
};

struct CDaemonOptions
{
    DaemonCommand command = DaemonCommand::Serve;
    QString strDataDir;       // empty: the default data folder
    std::optional<int> nPort; // overrides the Port setting for this run
    QString strUserName;
    QString strHome; // user add: the home folder; empty: DefaultHome
    // user add: the rights of the home folder (HomeRights.h); nullopt: the
    // store's default for a new account.
    std::optional<QStringList> homeRights;
    bool bAdministrator = false; // user add: may use the SITE administration commands
    bool bPasswordStdin = false;
    bool bEmptyPassword = false; // the operator asks for an account any password opens
    QString strAttribute; // user set
    QString strValue;     // user set
};

// Reads the arguments after the program name. On bad usage returns nullopt
// and puts the reason in `strError`.
std::optional<CDaemonOptions> ParseDaemonOptions(const QStringList& arguments, QString& strError);

// The usage text, ending with a line break.
QString DaemonUsage();
