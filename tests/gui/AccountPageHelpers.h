#pragma once

// What the tests of the account page and the account wizard share: accounts
// written to users.xml before the window opens, and the page's list.

#include "AdminWindowFixture.h"
#include "accounts/UsersFile.h"
#include "admin/AccountControlIds.h"
#include "admin/UserAccountPage.h"

#include <QDir>
#include <QLineEdit>

class AccountPageHelpers
{
public:
    AdminWindowFixture m_Fixture;

    // A folder inside the data folder, made if need be.
    QString Folder(const QString& name)
    {
        const QString path = QDir::cleanPath(m_Fixture.DataPath(name));
        QDir().mkpath(path);
        return path;
    }

    CDirectory Home(const QString& path)
    {
        CDirectory home;
        home.m_strDir = path;
        home.m_bIsHomeDir = true;
        home.m_bAllowDownload = true;
        home.m_bAllowList = true;
        return home;
    }

    CUser Account(const QString& name)
    {
        CUser user;
        user.m_strName = name;
        user.m_DirectoryArray = {Home(Folder(QStringLiteral("home")))};
        return user;
    }

    // A fresh data folder; the tests' init().
    bool SetUp() { return m_Fixture.SetUp(QStringLiteral("AutoActivate=1\n")); }

    // Opens the window, its server running, over a store holding `accounts`.
    bool OpenWith(const QList<CUser>& accounts)
    {
        if (!WriteUsersFile(m_Fixture.DataPath(QStringLiteral("users.xml")), accounts))
            return false;
        m_Fixture.Open();
        return m_Fixture.Server().IsActive();
    }

    CUserAccountPage& Page() { return *m_Fixture.Window().findChild<CUserAccountPage*>(); }
    QAbstractItemView& AccountList()
    {
        return *m_Fixture.Find<QAbstractItemView>(AccountControl::AccountList);
    }
    QStringList AccountRows() { return AdminWindowFixture::Rows(AccountList()); }
    QString SelectedRow()
    {
        const QModelIndexList rows = AccountList().selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : rows.front().data().toString();
    }
    void Select(const QString& name)
    {
        const int nRow = int(AccountRows().indexOf(name));
        AccountList().setCurrentIndex(AccountList().model()->index(nRow, 0));
    }
    template <typename Control> Control& Field(int nControlId)
    {
        return *m_Fixture.Find<Control>(nControlId);
    }

    CUser Stored(const QString& name)
    {
        CUser user;
        m_Fixture.Server().GetUserManager().GetUser(name, user);
        return user;
    }
    QList<CUser> OnDisk()
    {
        QList<CUser> users;
        ReadUsersFile(m_Fixture.DataPath(QStringLiteral("users.xml")), users);
        return users;
    }
    QStringList NamesOnDisk()
    {
        QStringList names;
        for (const CUser& user : OnDisk())
            names << user.m_strName;
        names.sort(Qt::CaseInsensitive);
        return names;
    }

    // The next name dialog is answered with `name` typed into its field.
    static void AnswerName(const QString& name, QString* pProposal = nullptr)
    {
        CUserPrompts::QueueDialog([name, pProposal](QDialog& dialog) {
            auto* pField =
                AdminWindowFixture::FindIn<QLineEdit>(dialog, AccountControl::SingleField);
            if (pProposal)
                *pProposal = dialog.windowTitle() + QLatin1Char('|') + pField->text();
            pField->clear();
            QTest::keyClicks(pField, name);
            return int(QDialog::Accepted);
        });
    }
};
