/*
 * Decides whether a key typed into a number box may stand. TextValidateNum builds the text the box
 * would hold after the key from its text, cursor and selection properties. It passes that text to
 * acceptableNumberText, which counts the digits before and after the point against
 * decimal(precision, scale). A rejected key is cancelled by zeroing keyAscii in place, so the
 * caller must pass the key code by reference before the box inserts it.
 */
#include "services/clsCoreGen.h"

#include "base/ModuleError.h"

#include <QObject>
#include <QVariant>

#include <algorithm>

namespace dmgclr {

bool clsCoreGen::acceptableNumberText(const QString &text, int precision, int scale)
{
    // Example: precision 5 and scale 2 allow 3 integer digits and 2 decimals, so 123.45 passes
    // while 1234 and 1.234 fail; a negative precision or scale counts as 0.
    const int maxIntegerDigits = std::max(0, precision - std::max(0, scale));
    const int maxDecimals = std::max(0, scale);
    int points = 0;
    int integerDigits = 0;
    int decimals = 0;
    for (const QChar c : text) {
        if (c == u'.') {
            // With scale 0 no point is accepted at all.
            if (++points > 1 || maxDecimals == 0)
                return false;
        } else if (c >= u'0' && c <= u'9') {
            if (points == 0)
                ++integerDigits;
            else
                ++decimals;
        }
    }
    return integerDigits <= maxIntegerDigits && decimals <= maxDecimals;
}

void clsCoreGen::TextValidateNum(QObject *textBox, int &keyAscii, int precision, int scale)
{
    if (!textBox)
        throw objectNotSet(QStringLiteral("CoreKit.clsCoreGen"));
    if (keyAscii >= 0 && keyAscii < 32)
        return; // Backspace, Enter, Tab and the other control keys pass.

    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    if (!digit && keyAscii != '.') {
        keyAscii = 0;
        return;
    }

    const QString text = textBox->property("text").toString();
    const QString selected = textBox->property("selectedText").toString();
    const int length = int(text.size());
    // The cursor is clamped into the text so that a box reporting a position past the end still
    // yields a valid result.
    const int cursor = std::clamp(textBox->property("cursorPosition").toInt(), 0, length);
    const int selectedLength = int(selected.size());

    // The typed character replaces the selection. The cursor stands at one end of it; a box
    // that says where the selection starts is believed first.
    int start = cursor;
    int replaced = 0;
    if (selectedLength > 0) {
        const QVariant selectionStart = textBox->property("selectionStart");
        const int announced = selectionStart.isValid() ? selectionStart.toInt() : -1;
        // Example: text 123.45 has 123 selected left to right, the cursor is at 3 and there is no
        // selectionStart; the second test finds 123 ending at the cursor, start becomes 0, and
        // typing 9 yields 9.45.
        if (announced >= 0 && QStringView(text).mid(announced, selectedLength) == selected) {
            start = announced;
            replaced = selectedLength;
        } else if (cursor >= selectedLength
                   && QStringView(text).mid(cursor - selectedLength, selectedLength) == selected) {
            start = cursor - selectedLength;
            replaced = selectedLength;
        } else if (QStringView(text).mid(cursor, selectedLength) == selected) {
            replaced = selectedLength;
        }
    }

    // With no selection, replaced is 0 and the key is simply inserted at the cursor.
    const QString result = text.left(start) + QChar(char16_t(keyAscii)) + text.mid(start + replaced);
    if (!acceptableNumberText(result, precision, scale))
        keyAscii = 0;
}

} // namespace dmgclr
