/*
 * Builds the advanced settings tab, whose setting controls are bound to names in one form.
 * Ordinary edits go from the form's signal straight to the tab's own Edited signal, and the page
 * that owns the tab then reads and saves the form. Choosing the default home folder with the
 * button takes a longer way: the controls are read, the chosen folder is checked, put into the
 * form and shown, and the edit is then reported by hand.
 */
#include "admin/ConfigurationPage2.h"

#include "admin/IdentifiedControls.h"
#include "admin/UserPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
using Kind = CSettingsForm::Kind;
} // namespace

CConfigurationPage2::CConfigurationPage2(const CAppSettings& settings, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"advancedTab"_s);
    auto* pRight = new QVBoxLayout;
    pRight->addWidget(BuildListingGroup());
    pRight->addWidget(BuildInterfaceGroup());
    pRight->addStretch();
    auto* pLeft = new QVBoxLayout;
    pLeft->addWidget(BuildGeneralGroup());
    pLeft->addStretch();
    auto* pLayout = new QHBoxLayout(this);
    pLayout->addLayout(pLeft, 1);
    pLayout->addLayout(pRight, 1);

    // The group functions above have bound the controls, so the form has its fields to load. The
    // relay is connected after the first filling, which is therefore not reported as an edit.
    m_Form.LoadFields(settings);
    m_Form.ShowFields();
    connect(&m_Form, &CSettingsForm::Edited, this, &CConfigurationPage2::Edited);
}

QWidget* CConfigurationPage2::BuildGeneralGroup()
{
    m_pDefaultHome = Identified(new QLineEdit, 1044, u"defaultHomeEdit"_s);
    m_Form.Bind(m_pDefaultHome, u"DefaultHome", Kind::Text);
    auto* pBrowse = Identified(new QPushButton(u"瀏覽(&B)..."_s), 1019, u"browseHomeButton"_s);
    connect(pBrowse, &QPushButton::clicked, this, &CConfigurationPage2::BrowseForHome);

    auto* pHomeLabel = new QLabel(u"預設根目錄(&D)："_s);
    // The buddy makes the label's mnemonic, Alt+D, move the focus to the edit.
    pHomeLabel->setBuddy(m_pDefaultHome);
    auto* pHomeRow = new QHBoxLayout;
    pHomeRow->addWidget(m_pDefaultHome, 1);
    pHomeRow->addWidget(pBrowse);
    auto* pGroup = new QGroupBox(u"ㄧ般"_s);
    auto* pLayout = new QVBoxLayout(pGroup);
    pLayout->addWidget(pHomeLabel);
    pLayout->addLayout(pHomeRow);
    pLayout->addWidget(m_Form.NewCheckBox(u"刪除上傳不完整的檔案"_s, 1150,
                                          u"deleteIncompleteCheck"_s, u"DeleteIncompleteUploads"));
    pLayout->addWidget(m_Form.NewCheckBox(u"允許超過容量限制的當次上傳完成"_s, 1151,
                                          u"quotaOverflowCheck"_s, u"AllowQuotaOverflow"));
    pLayout->addWidget(
        m_Form.NewCheckBox(u"啟用 UTF8 支援 "_s, 1166, u"utf8Check"_s, u"EnableUtf8Option"));
    return pGroup;
}

QWidget* CConfigurationPage2::BuildListingGroup()
{
    auto* pGroup = new QGroupBox(u"目錄格式"_s);
    auto* pForm = new QFormLayout(pGroup);
    pForm->addRow(
        m_Form.NewCheckBox(u"顯示隱藏檔"_s, 1107, u"showHiddenCheck"_s, u"ShowHiddenFiles"));
    pForm->addRow(u"時間格式："_s,
                  m_Form.NewDropDownList({u"本地時間"_s, u"全球標準時間 (UTC)"_s}, 1164,
                                         u"timeFormatList"_s, u"TimeFormat"));
    return pGroup;
}

QWidget* CConfigurationPage2::BuildInterfaceGroup()
{
    auto* pIntervalRow = new QHBoxLayout;
    pIntervalRow->addWidget(
        m_Form.NewNumberEdit(1153, u"statisticsIntervalEdit"_s, u"StatisticsInterval"));
    pIntervalRow->addWidget(new QLabel(u"秒"_s));
    pIntervalRow->addStretch();
    auto* pGroup = new QGroupBox(u"操作介面"_s);
    auto* pForm = new QFormLayout(pGroup);
    pForm->addRow(m_Form.NewCheckBox(u"啟用上傳/下載統計"_s, 1123, u"enableStatisticsCheck"_s,
                                     u"EnableStatistics"));
    pForm->addRow(m_Form.NewCheckBox(u"顯示線上使用者檔案傳遞進度"_s, 1114,
                                     u"enableProgressCheck"_s, u"EnableProgress"));
    pForm->addRow(m_Form.NewCheckBox(u"顯示線上使用者平均傳遞速度"_s, 1168, u"displaySpeedCheck"_s,
                                     u"DisplaySpeed"));
    pForm->addRow(
        u"預設起始畫面："_s,
        m_Form.NewDropDownList({u"首頁"_s, u"系統即時訊息"_s, u"帳號管理"_s, u"系統設定"_s,
                                u"安全設定"_s, u"線上使用者"_s, u"統計資料"_s, u"訪客留言"_s},
                               1171, u"defaultPageList"_s, u"DefaultPage"));
    pForm->addRow(u"統計資料更新頻率："_s, pIntervalRow);
    return pGroup;
}

// The folder is kept as an absolute path, and only one that exists.
void CConfigurationPage2::BrowseForHome()
{
    // Brings the form up to date with what is typed, so that the folder dialog is given the
    // current text and ShowFields() below does not put older values back into the other controls.
    m_Form.ReadControls(nullptr);
    const QString chosen =
        CUserPrompts::AskFolder(this, u"選取目錄："_s, m_Form.Field(u"DefaultHome"));
    if (chosen.isEmpty())
        return;
    const QFileInfo folder(chosen);
    // isDir() is false for a path that does not exist as well as for a file, so both are turned
    // down with the same message.
    if (!folder.isAbsolute() || !folder.isDir()) {
        CUserPrompts::ShowWarning(this, u"Quillon Tarvex"_s, u"請輸入有效的根目錄位置。"_s);
        return;
    }
    // cleanPath() removes redundant parts: "/srv/ftp/../data/" is kept as "/srv/data".
    m_Form.SetField(u"DefaultHome", QDir::cleanPath(chosen));
    // The page reads the controls again when it saves, so the edit must show the new folder before
    // Edited is emitted; otherwise the old text would win.
    m_Form.ShowFields();
    emit Edited(nullptr);
}
