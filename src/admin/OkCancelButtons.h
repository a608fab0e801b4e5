#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;

// Adds a row with an OK button (the default, "okButton") and a cancel button
// ("cancelButton") under the dialog's fields: OK runs the dialog's accept(),
// cancel its reject(). Returns the OK button.
QPushButton* AddOkCancelButtons(QDialog& dialog, QVBoxLayout& layout, const QString& okText,
                                const QString& cancelText);
