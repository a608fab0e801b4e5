/*
 * Returns one fixed style sheet; the group box's top margin and padding are in em, so the room for
 * its caption grows with the font.
 */
#include "controls/BlueStyleSheet.h"

QString BlueControlsStyleSheet()
{
    return QStringLiteral(
        "QLineEdit, QComboBox, QAbstractSpinBox, QPlainTextEdit, QTextEdit {"
        " border: 1px solid rgb(127, 157, 185); padding: 1px; }"
        "QComboBox::drop-down { border-left: 1px solid rgb(127, 157, 185); width: 16px; }"
        "QGroupBox { border: 1px solid rgb(127, 157, 185); margin-top: 0.7em; padding-top: 0.3em; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
        "QCheckBox:hover, QRadioButton:hover { color: rgb(32, 113, 185); }");
}
