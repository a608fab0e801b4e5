#pragma once

class QPixmap;
class QWizard;
class QWizardPage;

// The look the window's wizards share: the modern wizard style without a
// Help button, buttons in Traditional Chinese, and the header picture on
// the pages that have a header.
void SetWizardLook(QWizard& wizard);

// The tall picture of the outer pages: a blue band with soft arcs and
// `picture` (about 96 pixels square) near its top.
QPixmap WizardWatermark(const QPixmap& picture);

// Makes `page` an outer page (the first or the last): the tall picture on
// its left and its title on the page itself, without a header.
void MakeOuterPage(QWizardPage& page);

// Gives `page` the header with its title and the header picture.
void MakeInnerPage(QWizardPage& page);
