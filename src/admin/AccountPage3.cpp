/*
 * Shows an account's speed limits, disk figures and file patterns for editing and writes them
 * back. Show fills the widgets, turning bytes into KB, and CopyTo reads them the other way; in
 * between, the widgets alone hold the values. Edited reports the operator's changes: the boxes are
 * wired to textEdited, which text set by code does not raise, so the handlers that change a widget
 * themselves also emit Edited themselves.
 */
#include "admin/AccountPage3.h"

#include "accounts/User.h"
#include "admin/AccountControlIds.h"
#include "admin/AddFileExtensionDlg.h"
#include "admin/NamedControl.h"
#include "admin/UserPrompts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Dividing by it rounds toward zero: 1536 bytes show as 1 and are stored back as 1024.
constexpr qint64 BytesPerKB = 1024;
// Digits that stay within the account's fields: int for speeds, and bytes
// below 2^63 once the KB are multiplied out.
constexpr int SpeedDigits = 9;
// The largest entry, 999999999999999 KB, is about 1.02e18 bytes, against a limit of about 9.22e18.
constexpr int SizeDigits = 15;
constexpr int NumberBoxWidth = 140;

QPushButton* NewButton(QWidget* pParent, const QString& text, const QString& name, int nControlId)
{
    return NamedControl(new QPushButton(text, pParent), name, nControlId);
}

struct NumberRow
{
    QString strLabel;
    QLineEdit* pBox;
    QString strUnit;
};

// A group of number boxes, one row each: label, box, unit; a fourth column
// is free for a button.
QGroupBox* NewNumberGroup(QWidget* pParent, const QString& title,
                          std::initializer_list<NumberRow> rows)
{
    auto* pGroup = new QGroupBox(title, pParent);
    auto* pLayout = new QGridLayout(pGroup);
    int nRow = 0;
    for (const NumberRow& row : rows) {
        auto* pLabel = new QLabel(row.strLabel, pGroup);
        pLabel->setBuddy(row.pBox);
        pLayout->addWidget(pLabel, nRow, 0);
        pLayout->addWidget(row.pBox, nRow, 1);
        pLayout->addWidget(new QLabel(row.strUnit, pGroup), nRow, 2);
        ++nRow;
    }
    // Column 4 stays empty and takes the spare width, so the other columns keep together at the
    // left.
    pLayout->setColumnStretch(4, 1);
    return pGroup;
}

void ShowNumber(QLineEdit& box, qint64 nValue)
{
    box.setText(QString::number(nValue));
}

// Leaves rValue alone for an empty box, so clearing a box does not set the value to 0. The product
// is formed in 64 bits and converted to the field's type afterwards: with a scale of 1024, "20"
// gives 20480.
template <typename Number> void TakeNumber(const QLineEdit& box, Number& rValue, qint64 nScale = 1)
{
    if (!box.text().isEmpty())
        rValue = Number(box.text().toLongLong() * nScale);
}
} // namespace

CAccountPage3::CAccountPage3(QWidget* parent)
    : QWidget(parent), m_pDownload(NewNumberBox(u"downloadLimitField"_s,
                                                AccountControl::DownloadLimit, SpeedDigits)),
      m_pUpload(NewNumberBox(u"uploadLimitField"_s, AccountControl::UploadLimit, SpeedDigits)),
      m_pQuota(NewNumberBox(u"quotaField"_s, AccountControl::Quota, SizeDigits)),
      m_pUsed(NewNumberBox(u"usedField"_s, AccountControl::Used, SizeDigits)),
      m_pPatterns(NamedControl(new QListWidget(this), u"filterList"_s, AccountControl::FilterList))
{
    // The list orders its items itself, so the patterns are stored sorted and not in the order
    // they were added.
    m_pPatterns->setSortingEnabled(true);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(BuildSpeedGroup());
    pLayout->addWidget(BuildSpaceGroup());
    pLayout->addWidget(BuildFilterGroup(), 1);
}

// Runs from the constructor's initializer list, when later members are not yet set, so it must not
// use them. The box moves from the page to its group when the group's layout takes it.
QLineEdit* CAccountPage3::NewNumberBox(const QString& name, int nControlId, int nDigits)
{
    auto* pBox = NamedControl(new QLineEdit(this), name, nControlId);
    // For 9 digits the pattern becomes \d{0,9}: no sign or decimal point can be typed, and an
    // empty box is accepted.
    pBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,%1}"_s.arg(nDigits)), pBox));
    pBox->setMaximumWidth(NumberBoxWidth);
    connect(pBox, &QLineEdit::textEdited, this, &CAccountPage3::Edited);
    return pBox;
}

QWidget* CAccountPage3::BuildSpeedGroup()
{
    return NewNumberGroup(
        this, u"頻寬限制"_s,
        {{u"下載限制："_s, m_pDownload, u"KB/s"_s}, {u"上傳限制："_s, m_pUpload, u"KB/s"_s}});
}

QWidget* CAccountPage3::BuildSpaceGroup()
{
    QGroupBox* pGroup = NewNumberGroup(
        this, u"空間限制"_s,
        {{u"使用空間限制："_s, m_pQuota, u"KB"_s}, {u"已用空間大小："_s, m_pUsed, u"KB"_s}});
    // The cast relies on NewNumberGroup giving the group a grid layout. Row 1 below is the used
    // space, second in the list above, and column 3 is the one left free for a button.
    auto* pLayout = static_cast<QGridLayout*>(pGroup->layout());
    QPushButton* pZero =
        NewButton(pGroup, u"歸零(&S)"_s, u"zeroUsedButton"_s, AccountControl::ZeroUsed);
    connect(pZero, &QPushButton::clicked, this, [this] {
        ShowNumber(*m_pUsed, 0);
        emit Edited();
    });
    pLayout->addWidget(pZero, 1, 3);
    return pGroup;
}

QWidget* CAccountPage3::BuildFilterGroup()
{
    auto* pGroup = new QGroupBox(u"檔類型過濾"_s, this);
    auto* pLayout = new QGridLayout(pGroup);
    QPushButton* pAdd =
        NewButton(pGroup, u"新增(&A)"_s, u"addFilterButton"_s, AccountControl::AddFilter);
    QPushButton* pRemove =
        NewButton(pGroup, u"移除(&R)"_s, u"removeFilterButton"_s, AccountControl::RemoveFilter);
    connect(pAdd, &QPushButton::clicked, this, &CAccountPage3::AddPattern);
    connect(pRemove, &QPushButton::clicked, this, &CAccountPage3::RemovePattern);
    auto* pLabel = new QLabel(u"附檔名："_s, pGroup);
    pLabel->setBuddy(m_pPatterns);
    pLayout->addWidget(pLabel, 0, 0);
    pLayout->addWidget(m_pPatterns, 1, 0, 3, 1);
    pLayout->addWidget(pAdd, 1, 1);
    pLayout->addWidget(pRemove, 2, 1);
    pLayout->addWidget(new QLabel(u"注意：使用者將只能看到指定附檔名的檔案"_s, pGroup), 4, 0, 1, 2);
    // Row 3 holds no button and takes the spare height, which keeps both buttons at the top beside
    // the list.
    pLayout->setRowStretch(3, 1);
    return pGroup;
}

void CAccountPage3::Show(const CUser* pUser)
{
    // Clearing comes first so that null leaves the tab empty and the previous account's patterns
    // do not stay in the list.
    for (QLineEdit* pBox : {m_pDownload, m_pUpload, m_pQuota, m_pUsed})
        pBox->clear();
    m_pPatterns->clear();
    if (!pUser)
        return;
    ShowNumber(*m_pDownload, pUser->m_nMaxDownloadSpeed);
    ShowNumber(*m_pUpload, pUser->m_nMaxUploadSpeed);
    ShowNumber(*m_pQuota, pUser->m_nDiskSpaceMax / BytesPerKB);
    ShowNumber(*m_pUsed, pUser->m_nDiskSpaceUsed / BytesPerKB);
    // Empty pieces are dropped: "*.txt;;*.zip" gives two items.
    m_pPatterns->addItems(pUser->m_strTypeFilter.split(u';', Qt::SkipEmptyParts));
}

void CAccountPage3::CopyTo(CUser& user) const
{
    TakeNumber(*m_pDownload, user.m_nMaxDownloadSpeed);
    TakeNumber(*m_pUpload, user.m_nMaxUploadSpeed);
    TakeNumber(*m_pQuota, user.m_nDiskSpaceMax, BytesPerKB);
    TakeNumber(*m_pUsed, user.m_nDiskSpaceUsed, BytesPerKB);
    QStringList patterns;
    for (int i = 0; i < m_pPatterns->count(); ++i)
        patterns << m_pPatterns->item(i)->text();
    // An empty list is stored as "*.*", which then appears as an item the next time the account is
    // shown.
    user.m_strTypeFilter = patterns.isEmpty() ? u"*.*"_s : patterns.join(u';');
}

void CAccountPage3::AddPattern()
{
    CAddFileExtensionDlg dialog(this);
    if (CUserPrompts::RunDialog(dialog) != QDialog::Accepted)
        return;
    const QString pattern = dialog.Text();
    if (pattern.isEmpty())
        return;
    // Case does not count: with "*.txt" listed, "*.TXT" is dropped without a message and without
    // Edited.
    for (int i = 0; i < m_pPatterns->count(); ++i) {
        if (m_pPatterns->item(i)->text().compare(pattern, Qt::CaseInsensitive) == 0)
            return;
    }
    m_pPatterns->addItem(pattern);
    emit Edited();
}

void CAccountPage3::RemovePattern()
{
    // Deleting a QListWidgetItem also takes it out of its list; with no current item the pointer
    // is null and the delete does nothing.
    delete m_pPatterns->currentItem();
    emit Edited();
}
