#pragma once

#include <QString>

// "Version <major.minor.patch>": the project version this program was built
// as, shown by the home page and the about box.
QString BuildVersionText();
