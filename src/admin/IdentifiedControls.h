#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Gives `pControl` a descriptive object name and the number the window's
// documentation knows it by (the dynamic property "controlId"), so tests and
// the screenshot script find it.
template <typename Control>
Control* Identified(Control* pControl, int nControlId, const QString& name)
{
    pControl->setObjectName(name);
    pControl->setProperty("controlId", nControlId);
    return pControl;
}

// An edit that takes only the digits 0 to 9 from the keyboard, for a
// number; it may still be left empty.
QLineEdit* NewNumberEdit(int nControlId, const QString& name);
// The same for a port: a number above 65535 cannot be typed.
QLineEdit* NewPortEdit(int nControlId, const QString& name);

// Tells the operator that `control` must hold a number (one that cannot be
// negative when `bUnsigned`), in the words of the framework's own check, and
// puts the focus there.
void TellNumberWanted(QWidget& control, bool bUnsigned = false);
