#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWizardPage;

// What the wizards' pages share: an inside page shows its title in the
// header with the header picture; a text paragraph wraps.
void SetHeaderTitle(QWizardPage& page, const QString& title);
QLabel* AddWizardText(QVBoxLayout& layout, const QString& text);
