#pragma once

// Colour values as the platform writes them: 0x00BBGGRR for a colour of its own (255 is pure
// red, 0xFFFF00 cyan), or 0x800000nn for the system colour number nn (8 window text, 14
// highlight text, 5 window background, ...).

#include <QColor>
#include <QPalette>

namespace dmgclr {

// The colour of an own (0x00BBGGRR) value, 0 to 0xFFFFFF.
QColor bgrColor(qint32 value);

// The colour a value stands for; system colours come from the palette, and a value with
// no meaning here (such as -1, "no colour of its own") answers the fallback.
QColor platformColor(qint32 value, const QPalette &palette, const QColor &fallback = {});

// The 0x00BBGGRR value of a colour.
qint32 platformColorValue(const QColor &color);

} // namespace dmgclr
