#pragma once

#include <QString>

// The style sheet that gives the toolkit's own controls the window's look:
// edits, combo boxes, spin boxes and group boxes framed in RGB(127,157,185)
// (a group box draws its caption on its frame), and check boxes and radio
// buttons whose text turns blue under the mouse. The window applies it once;
// the painted controls of this library need none of it.
QString BlueControlsStyleSheet();
