/*
 * Converts between the platform's 32-bit colour values and QColor. Plain values unpack as
 * blue-green-red bytes, system colour numbers are looked up in the given palette, and anything
 * else answers the caller's fallback.
 */
#include "platform/PlatformColor.h"

namespace dmgclr {

QColor bgrColor(qint32 value)
{
    // The low byte is red. For example, 0x0080FF gives red 255, green 128 and blue 0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor platformColor(qint32 value, const QPalette &palette, const QColor &fallback)
{
    if (value >= 0 && value <= 0xFFFFFF)
        return bgrColor(value);
    // Only values whose top three bytes are 0x800000 are system colours. -1 is 0xFFFFFFFF, so it
    // answers the fallback.
    if ((quint32(value) & 0xFFFFFF00u) != 0x80000000u)
        return fallback;
    // The low byte is the system number, and unlisted numbers answer the fallback.
    switch (value & 0xFF) {
    case 4: return palette.color(QPalette::Window);          // menu bar
    case 5: return palette.color(QPalette::Base);            // window background
    case 7: return palette.color(QPalette::WindowText);      // menu text
    case 8: return palette.color(QPalette::Text);            // window text
    case 12: return palette.color(QPalette::Window);         // application workspace
    case 13: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);         // button face
    case 16: return palette.color(QPalette::Dark);           // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text); // grey text
    case 18: return palette.color(QPalette::ButtonText);
    case 20: return palette.color(QPalette::Light);          // button highlight
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);
    default: return fallback;
    }
}

qint32 platformColorValue(const QColor &color)
{
    // The inverse of bgrColor, with alpha dropped. The result is never negative, since blue
    // shifted by 16 stays at or below 0xFFFFFF.
    return qint32(color.red()) | (qint32(color.green()) << 8) | (qint32(color.blue()) << 16);
}

} // namespace dmgclr
