#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;
class QWizardPage;

// What the wizards' pages share: an inside page shows its title in the
// header with the header picture; a text paragraph wraps.
void SetHeaderTitle(QWizardPage& page, const QString& title);
QLabel* AddWizardText(QVBoxLayout& layout, const QString& text);
// Says why the page cannot be left and puts the focus on the field at
// fault; returns false, for the page's validatePage.
bool RefusePage(QWidget& field, const QString& text);
