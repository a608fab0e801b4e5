#pragma once

#include <QString>

// A byte count as the Windows shell writes it for people: "532 bytes" below
// 1024, otherwise in KB, MB, GB, TB (and PB, EB, which a 64-bit count can
// reach) with 1024 as the step and three significant digits: "1.30 KB",
// "22.9 KB", "152 KB". The digits are cut off, never rounded, so a value is
// never shown larger than it is (1340 bytes give "1.30 KB", not "1.31 KB").
// From 1000 units on the next unit is used, so 1023 KB reads "0.99 MB" and no
// figure grows to four digits.
QString FormatByteSize(qint64 bytes);
