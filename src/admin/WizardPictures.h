#pragma once

#include <QPixmap>

// The wizards' pictures: the tall watermark of their first and last pages
// and the small picture at the right of the other pages' header.
QPixmap WizardWatermark();
QPixmap WizardHeaderPicture();
