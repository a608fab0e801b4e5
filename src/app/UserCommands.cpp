#include "app/UserCommands.h"

#include "accounts/UserManager.h"
#include "app/ConsoleText.h"
#include "app/DaemonOptions.h"
#include "app/HomeRights.h"
#include "app/PidFile.h"
#include "foundation/AppDirectory.h"
#include "server/AccountAttribute.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>
#include <signal.h>

using namespace Qt::StringLiterals;

namespace {

int Fail(const QString& text, int nStatus = EXIT_FAILED)
{
    WriteError(text);
    return nStatus;
}

// One line of standard input without its line end; nullopt at end of input.
std::optional<QString> ReadPasswordLine()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray line = input.readLine();
    if (line.isEmpty() && input.atEnd())
        return std::nullopt;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

// The command line's words for on and off. SITE SETATTR keeps its own rule
// (a value starting with "T" is on); an operator typing "1" or "yes" at a
// shell means on, and anything unclear is refused rather than read as off.
std::optional<bool> ParseSwitch(const QString& value)
{
    static const QStringList on = {u"1"_s, u"true"_s, u"yes"_s, u"on"_s};
    static const QStringList off = {u"0"_s, u"false"_s, u"no"_s, u"off"_s};
    if (on.contains(value, Qt::CaseInsensitive))
        return true;
    if (off.contains(value, Qt::CaseInsensitive))
        return false;
    return std::nullopt;
}

void WarnWhenOpenToAll(const QString& name, const QString& password)
{
    if (password.isEmpty())
        WriteError(u"warning: \"%1\" has no password, so any password opens it"_s.arg(name));
}

class CUserCommands
{
public:
    CUserCommands(CUserManager& store, const CDaemonOptions& options)
        : m_Store(store), m_Options(options)
    {
    }

    int Run()
    {
        switch (m_Options.command) {
        case DaemonCommand::UserAdd:
            return Add();
        case DaemonCommand::UserDelete:
            return Delete();
        case DaemonCommand::UserList:
            return List();
        case DaemonCommand::UserPassword:
            return ChangePassword();
        case DaemonCommand::UserSet:
            return SetAttribute();
        default:
            return Fail(u"not an account command"_s, EXIT_USAGE);
        }
    }

private:
    const QString& Name() const { return m_Options.strUserName; }

    int UnknownAccount() const { return Fail(u"there is no account \"%1\""_s.arg(Name())); }
    int AccountExists() const { return Fail(u"an account \"%1\" exists already"_s.arg(Name())); }

    // The store keeps a change in memory when its file cannot be written;
    // writing once more tells whether the change reached the disk.
    int Saved() const
    {
        return m_Store.SaveToFile() ? EXIT_DONE
                                    : Fail(u"cannot write %1"_s.arg(CUserManager::FilePath()));
    }

    // The password the command sets: empty only with --empty-password.
    // nullopt, after saying why, when there is none to use.
    std::optional<QString> Password() const
    {
        if (m_Options.bEmptyPassword)
            return QString();
        const std::optional<QString> password = ReadPasswordLine();
        if (!password) {
            WriteError(u"no password on standard input"_s);
            return std::nullopt;
        }
        if (password->isEmpty()) {
            WriteError(u"the password on standard input is empty; --empty-password makes an "
                       "account that any password opens"_s);
            return std::nullopt;
        }
        // A password too long to hash would lock the account.
        if (!CUser().SetPassword(*password)) {
            WriteError(u"the password is too long"_s);
            return std::nullopt;
        }
        return password;
    }

    int Add()
    {
        QString home;
        if (!m_Options.strHome.isEmpty()) {
            const QFileInfo folder(m_Options.strHome);
            if (!folder.isDir())
                return Fail(u"\"%1\" is not an existing folder"_s.arg(m_Options.strHome));
            home = QDir::cleanPath(folder.absoluteFilePath());
        }
        if (!CUserManager::IsValidUserName(Name()))
            return Fail(u"\"%1\" cannot be an account name: it must not be empty, begin or end "
                        "with white space, or hold control characters"_s.arg(Name()),
                        EXIT_USAGE);
        if (CUser existing; m_Store.GetUser(Name(), existing))
            return AccountExists();
        const std::optional<QString> password = Password();
        if (!password)
            return EXIT_FAILED;
        if (!m_Store.AddUser(Name(), *password))
            return AccountExists();
        CUser user;
        if (!m_Store.GetUser(Name(), user))
            return UnknownAccount();
        FitNewAccount(user, home);
        if (!m_Store.UpdateUser(Name(), user))
            return UnknownAccount();
        WarnWhenOpenToAll(Name(), *password);
        const int nStatus = Saved();
        if (nStatus == EXIT_DONE)
            DescribeNewAccount(user);
        return nStatus;
    }

    // The home folder, rights and administration flag the options ask for;
    // what they leave out keeps the store's default for a new account.
    void FitNewAccount(CUser& user, const QString& home) const
    {
        user.m_bIsAdministrator = m_Options.bAdministrator;
        for (CDirectory& directory : user.m_DirectoryArray) {
            if (!directory.m_bIsHomeDir)
                continue;
            if (!home.isEmpty())
                directory.m_strDir = home;
            if (m_Options.homeRights)
                GrantHomeRights(directory, *m_Options.homeRights);
        }
    }

    // Says what the account may do, so that an operator who left out
    // --rights learns that the default allows downloads only.
    static void DescribeNewAccount(const CUser& user)
    {
        for (const CDirectory& directory : user.m_DirectoryArray) {
            if (!directory.m_bIsHomeDir)
                continue;
            const QStringList rights = HomeRightsOf(directory);
            WriteStdout(u"added \"%1\": home folder \"%2\", rights: %3%4\n"_s.arg(
                user.m_strName, directory.m_strDir,
                rights.isEmpty() ? u"none"_s : rights.join(u","_s),
                user.m_bIsAdministrator ? u", administrator"_s : QString()));
        }
    }

    int Delete() { return m_Store.DeleteUser(Name()) ? Saved() : UnknownAccount(); }

    int List() const
    {
        QList<CUser> users;
        m_Store.GetUserList(users);
        QString text;
        for (const CUser& user : users)
            text += user.m_strName + u'\n';
        WriteStdout(text);
        return EXIT_DONE;
    }

    int ChangePassword()
    {
        CUser user;
        if (!m_Store.GetUser(Name(), user))
            return UnknownAccount();
        const std::optional<QString> password = Password();
        if (!password)
            return EXIT_FAILED;
        user.SetPassword(*password);
        m_Store.UpdateUser(Name(), user);
        WarnWhenOpenToAll(Name(), *password);
        return Saved();
    }

    int SetAttribute()
    {
        QString value = m_Options.strValue;
        if (IsSwitchAttribute(m_Options.strAttribute)) {
            const std::optional<bool> bOn = ParseSwitch(value);
            if (!bOn)
                return Fail(u"%1 takes 1/0, true/false, yes/no or on/off (any case), not \"%2\""_s
                                .arg(m_Options.strAttribute.toUpper(), value),
                            EXIT_USAGE);
            // Spelt so that the attribute rule shared with SITE reads it right.
            value = *bOn ? u"TRUE"_s : u"FALSE"_s;
        }
        CUser user;
        if (!m_Store.GetUser(Name(), user))
            return UnknownAccount();
        switch (ApplyAccountAttribute(user, m_Options.strAttribute, value)) {
        case AttributeResult::UnknownAttribute:
            return Fail(
                u"there is no attribute \"%1\"; attributes: %2"_s.arg(
                    m_Options.strAttribute.toUpper(), AccountAttributeNames().join(u", "_s)),
                EXIT_USAGE);
        case AttributeResult::DirectoryNotFound:
            return Fail(u"\"%1\" is not an existing folder"_s.arg(
                QString(m_Options.strValue).replace(u'+', u' ')));
        case AttributeResult::EmptyPassword:
            return Fail(u"an empty password makes an account that any password opens: "
                        "user passwd %1 --empty-password"_s.arg(Name()),
                        EXIT_USAGE);
        case AttributeResult::Changed:
            break;
        }
        m_Store.UpdateUser(Name(), user);
        return Saved();
    }

    CUserManager& m_Store;
    const CDaemonOptions& m_Options;
};

// A server running on this data folder reads users.xml only at start and
// on SIGHUP; the change must reach it now.
void TellRunningServer()
{
    const std::optional<pid_t> pid = RunningServerPid(GetAppDirectory());
    if (!pid)
        return;
    if (::kill(*pid, SIGHUP) == 0)
        WriteStdout(u"the server running on this data folder (process %1) reloads the accounts\n"_s
                        .arg(*pid));
    else
        WriteError(u"cannot tell the server running on this data folder (process %1) to reload: "
                   "%2; restart it to use the change"_s.arg(*pid).arg(QString::fromLocal8Bit(
                       std::strerror(errno))));
}

} // namespace

int RunUserCommand(const CDaemonOptions& options, const CAppSettings& settings)
{
    CUserManager store;
    store.SetSettings(&settings);
    if (!store.LoadFromFile())
        return Fail(u"cannot read %1"_s.arg(CUserManager::FilePath()));
    const int nStatus = CUserCommands(store, options).Run();
    if (nStatus == EXIT_DONE && options.command != DaemonCommand::UserList)
        TellRunningServer();
    return nStatus;
}
