#pragma once

#include <QPixmap>

// The account wizard's picture, a folder with a person in front of it, in a
// square of `nPixels`: small at the right of the pages' header, large on the
// watermark of the last page.
QPixmap AccountWizardPicture(int nPixels);
