#pragma once

#include <QString>
#include <QVariant>

// Gives a control the object name and the control id by which tests and
// the screenshot scripts find it; returns the control.
template <typename Control>
Control* NamedControl(Control* pControl, const QString& name, int nControlId)
{
    pControl->setObjectName(name);
    pControl->setProperty("controlId", nControlId);
    return pControl;
}
