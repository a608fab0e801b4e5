#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;

// The row of a dialog that only informs: one default button (object name
// "okButton") under `text` that accepts the dialog.
QDialogButtonBox* CreateOkButtonBox(QDialog* pDialog, const QString& text);
