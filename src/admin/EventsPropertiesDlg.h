#pragma once

#include "server/EventActions.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

// The event properties dialog: the sound one event plays and the program it
// starts, each behind a check box that says whether it is wanted at all.
class CEventsPropertiesDlg : public QDialog
{
    Q_OBJECT

public:
    // Filled from `action`; a box is set when its file is named.
    explicit CEventsPropertiesDlg(const CEventAction& action, QWidget* parent = nullptr);

    // `action` as the operator left it: the sound only while its box is
    // set, the program and its arguments only while the program's box is.
    CEventAction ChosenAction() const;

private:
    void BrowseSound();
    void BrowseProgram();
    void EnableEdits();

    CEventAction m_Action;
    QCheckBox* m_pPlaySound;
    QLineEdit* m_pSound;
    QCheckBox* m_pRunProgram;
    QLineEdit* m_pProgram;
    QLineEdit* m_pArguments;
};
