/*
 * Edits the sound and the program of one event action. Two check boxes govern the edits: toggling
 * one runs EnableEdits, and ChosenAction reads a text only while its box is set. The browse
 * buttons share BrowseInto, which fills an edit and sets its box, and so enables the edit through
 * the same signal. The action passed in is copied and stays untouched; the caller fetches the
 * edited copy after the dialog is accepted.
 */
#include "admin/EventsPropertiesDlg.h"

#include "admin/UserPrompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
constexpr int PlaySoundId = 1166;
constexpr int RunProgramId = 1167;
constexpr int SoundId = 1153;
constexpr int ProgramId = 1154;
constexpr int ArgumentsId = 1155;
constexpr int BrowseSoundId = 1019;
constexpr int BrowseProgramId = 1020;
constexpr int EditWidth = 300;

// Returns the control under its own type, so the constructor can initialise its typed members with
// the result directly.
template <typename Control>
Control* NewControl(Control* pControl, const QString& name, int nControlId)
{
    pControl->setObjectName(name);
    pControl->setProperty("controlId", nControlId);
    return pControl;
}

QLineEdit* NewEdit(const QString& name, int nControlId, const QString& text)
{
    auto* pEdit = NewControl(new QLineEdit(text), name, nControlId);
    pEdit->setMinimumWidth(EditWidth);
    return pEdit;
}

// What a browse button does: ask for a file, and when one is chosen put it
// into the edit and set the box, since a file chosen is a file wanted.
void BrowseInto(QWidget* pParent, const QString& caption, const QString& filter, QLineEdit& edit,
                QCheckBox& box)
{
    const QString path = CUserPrompts::AskOpenFileName(pParent, caption, edit.text(), filter);
    // An empty path leaves both the edit and its box alone, so giving up the choice never switches
    // an action on.
    if (path.isEmpty())
        return;
    edit.setText(path);
    // Setting a clear box emits toggled, and EnableEdits then unlocks the edit that was just
    // filled.
    box.setChecked(true);
}

} // namespace

// The controls are created without a parent; adding them to the grid, which is installed on the
// dialog, makes the dialog their owner. Every control must therefore end up in the layout.
CEventsPropertiesDlg::CEventsPropertiesDlg(const CEventAction& action, QWidget* parent)
    : QDialog(parent), m_Action(action),
      m_pPlaySound(NewControl(new QCheckBox(u"自動播放音效"_s), u"playSoundBox"_s, PlaySoundId)),
      m_pSound(NewEdit(u"soundEdit"_s, SoundId, action.m_strSound)),
      m_pRunProgram(
          NewControl(new QCheckBox(u"自動執行外部程式"_s), u"runProgramBox"_s, RunProgramId)),
      m_pProgram(NewEdit(u"programEdit"_s, ProgramId, action.m_strApplication)),
      m_pArguments(NewEdit(u"argumentsEdit"_s, ArgumentsId, action.m_strArguments))
{
    setObjectName(u"eventPropertiesDialog"_s);
    setWindowTitle(u"事件內容設定"_s);
    m_pPlaySound->setChecked(!action.m_strSound.isEmpty());
    // The box follows the program alone. Arguments stored without a program leave it clear, and
    // ChosenAction then returns them empty.
    m_pRunProgram->setChecked(!action.m_strApplication.isEmpty());

    auto* pBrowseSound =
        NewControl(new QPushButton(u"瀏覽(&B)..."_s), u"browseSoundButton"_s, BrowseSoundId);
    auto* pBrowseProgram =
        NewControl(new QPushButton(u"瀏覽(&R)..."_s), u"browseProgramButton"_s, BrowseProgramId);
    // The browse buttons are not tied to the boxes and stay usable while a box is clear, which is
    // why BrowseInto sets the box itself.
    connect(pBrowseSound, &QPushButton::clicked, this, &CEventsPropertiesDlg::BrowseSound);
    connect(pBrowseProgram, &QPushButton::clicked, this, &CEventsPropertiesDlg::BrowseProgram);
    connect(m_pPlaySound, &QCheckBox::toggled, this, &CEventsPropertiesDlg::EnableEdits);
    connect(m_pRunProgram, &QCheckBox::toggled, this, &CEventsPropertiesDlg::EnableEdits);

    auto* pButtons = new QDialogButtonBox;
    QPushButton* pOk = pButtons->addButton(u"確定(&O)"_s, QDialogButtonBox::AcceptRole);
    pOk->setObjectName(u"okButton"_s);
    pOk->setDefault(true);
    pButtons->addButton(u"取消 (&C)"_s, QDialogButtonBox::RejectRole)
        ->setObjectName(u"cancelButton"_s);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pLayout = new QGridLayout(this);
    // Holds the dialog at the size its layout asks for, so the operator cannot resize it.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    pLayout->setColumnMinimumWidth(0, 16); // the edits sit under their box's text
    // Column 0 is the indent, 1 the labels, 2 the edits and 3 the browse buttons; the boxes and
    // the button row span all four. Rows 2 and 6 hold no widget and only separate the groups.
    pLayout->addWidget(m_pPlaySound, 0, 0, 1, 4);
    pLayout->addWidget(new QLabel(u"檔案名稱："_s), 1, 1);
    pLayout->addWidget(m_pSound, 1, 2);
    pLayout->addWidget(pBrowseSound, 1, 3);
    pLayout->setRowMinimumHeight(2, 8);
    pLayout->addWidget(m_pRunProgram, 3, 0, 1, 4);
    pLayout->addWidget(new QLabel(u"檔案名稱："_s), 4, 1);
    pLayout->addWidget(m_pProgram, 4, 2);
    pLayout->addWidget(pBrowseProgram, 4, 3);
    pLayout->addWidget(new QLabel(u"引數："_s), 5, 1);
    pLayout->addWidget(m_pArguments, 5, 2);
    pLayout->setRowMinimumHeight(6, 8);
    pLayout->addWidget(pButtons, 7, 0, 1, 4);
    // The boxes were set before toggled was connected, and a box left clear emits nothing, so the
    // edits need this first pass.
    EnableEdits();
}

CEventAction CEventsPropertiesDlg::ChosenAction() const
{
    // Starting from the stored copy keeps whatever the action holds besides the three texts set
    // below.
    CEventAction chosen = m_Action;
    const bool bSound = m_pPlaySound->isChecked();
    const bool bProgram = m_pRunProgram->isChecked();
    // Trimmed as the events tab reads them back, so that what the server
    // runs is what the tab shows.
    chosen.m_strSound = bSound ? m_pSound->text().trimmed() : QString();
    // A set box with a blank edit gives the same empty text as a clear box, so "  " in the program
    // edit means no program. Clearing the box drops the arguments along with the program.
    chosen.m_strApplication = bProgram ? m_pProgram->text().trimmed() : QString();
    chosen.m_strArguments = bProgram ? m_pArguments->text().trimmed() : QString();
    return chosen;
}

void CEventsPropertiesDlg::BrowseSound()
{
    BrowseInto(this, u"選擇音效檔"_s, u"音效檔 (*.wav);;所有檔案 (*)"_s, *m_pSound, *m_pPlaySound);
}

// Programs on this system carry no extension that marks them, so the first
// filter shows every file, as the second does.
void CEventsPropertiesDlg::BrowseProgram()
{
    BrowseInto(this, u"選擇應用程式執行檔"_s, u"執行檔 (*);;所有檔案 (*)"_s, *m_pProgram,
               *m_pRunProgram);
}

// A disabled edit keeps its text, so clearing a box and setting it again before OK loses nothing.
void CEventsPropertiesDlg::EnableEdits()
{
    m_pSound->setEnabled(m_pPlaySound->isChecked());
    m_pProgram->setEnabled(m_pRunProgram->isChecked());
    m_pArguments->setEnabled(m_pRunProgram->isChecked());
}
