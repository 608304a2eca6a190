#pragma once

// CoreKit.clsCoreGen: input validation for text boxes.

#include "base/ComponentRegistry.h"

#include <QString>

class QObject;

namespace dmgclr {

class clsCoreGen : public Component {
public:
    // Key filter for a box that takes a number of decimal(precision, scale). Reads the box's
    // "text", "cursorPosition" and "selectedText" properties (and "selectionStart" when the box
    // offers one); the typed character replaces the selection at the cursor. Control keys
    // (codes below 32) pass unchanged; digits and a single "." pass while the result keeps at
    // most precision - scale integer digits and scale decimals; every other key is dropped
    // by setting keyAscii to 0.
    void TextValidateNum(QObject *textBox, int &keyAscii, int precision, int scale);

    // The rule behind TextValidateNum: whether text fits decimal(precision, scale) as typed
    // input: at most one ".", at most precision - scale digits before it and scale digits
    // after it (other characters already in a box are not counted; empty is fine).
    static bool acceptableNumberText(const QString &text, int precision, int scale);
};

} // namespace dmgclr
