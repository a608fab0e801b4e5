#pragma once

#include "admin/AddIPDlg.h"

#include <QWidget>
#include <optional>
#include <utility>

class CAppSettings;
class CBlueListCtrl;
class CFTPServer;
class QButtonGroup;
class QCheckBox;
class QContextMenuEvent;
class QMenu;
class QSpinBox;
class QStandardItemModel;

// The commands of the security page, from the task pane and its menu.
namespace SecurityCommand {
inline constexpr int AddAddress = 1066;
inline constexpr int DeleteAddress = 1067;
inline constexpr int EditAddress = 1068;
} // namespace SecurityCommand

// The security page: the IP filter's mode and list, the number of failed
// logins after which an address is put on the list, and whether PORT may
// name another address than the client's (FXP). Every change reaches the
// running server and Tarvex.ini at once; the list goes to the filter store,
// which writes iplist.xml. A change of the list made anywhere else (SITE
// ADDIP, the automatic block) shows at once through the store's listener.
//
// Each row is one entry as its start and its end; a single address shows
// the same text in both, and is stored as "address address".
//
// Threads: main thread only.
class CSecurityPage : public QWidget
{
    Q_OBJECT

public:
    enum Column
    {
        Start,
        End,
        ColumnCount
    };

    // Both must outlive the page.
    CSecurityPage(CFTPServer& server, CAppSettings& settings, QWidget* parent = nullptr);
    ~CSecurityPage() override;

    void AddEntry();
    void EditSelected();
    void DeleteSelected();
    // Lists the address as a range of one, unless a row starts with it
    // already (compared without case); the mode is left alone, so the
    // address is refused only while the page refuses the listed addresses.
    void AddIPAddress(const QString& address);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QWidget* NewFilterGroup();
    QWidget* NewLoginGroup();
    QWidget* NewFxpGroup();
    void BuildMenu();
    void LoadSettings();
    void SetFilterMode(int nMode);
    void SetMaxLoginAttempts(int nAttempts);
    void SetAllowForeignAddress(bool bAllow);

    // A row's start and end.
    using Row = std::pair<QString, QString>;

    // Empties the list and fills it again from the filter store.
    void ReloadList();
    void AppendRow(const Row& row);
    int SelectedRow() const;
    void SelectRow(int nRow);
    // True when a row has this start and end, compared without case.
    bool HasRow(const Row& row) const;
    // The row entered in the address dialog opened on `shown`; nullopt when
    // the operator cancels or a row has that start and end already (an
    // unchanged row matches itself).
    std::optional<Row> AskRow(CAddIPDlg::Purpose purpose, const Row& shown);
    QStringList RowEntries() const;
    // Hands the rows to the filter store and selects `nRow` once the list
    // shows the stored entries again; a refusal or a failed write is told.
    void SaveIPList(int nRow);

    CFTPServer& m_Server;
    CAppSettings& m_Settings;
    QStandardItemModel* m_pModel;
    CBlueListCtrl* m_pList;
    QButtonGroup* m_pModes;
    QSpinBox* m_pMaxAttempts;
    QCheckBox* m_pAllowForeign;
    QMenu* m_pMenu;
    int m_nFilterMode = 0;
    bool m_bInitialised = false;
};
