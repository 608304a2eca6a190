#include "clearing/WriteOffRule.h"

#include "base/Convert.h"
#include "base/DecimalDigits.h"

#include <optional>

namespace dmgclr {

using namespace Qt::StringLiterals;

WriteOffReading readWriteOff(const QString &text)
{
    WriteOffReading reading;
    reading.value = convert::val(text);
    double whole = 0;
    reading.inFull = convert::tryParseNumber(text, &whole) && whole == reading.value;
    return reading;
}

WriteOffProblem checkWriteOff(double writeOff, double damaged)
{
    if (!(writeOff > 0))
        return WriteOffProblem::NotEntered;
    if (damaged < writeOff)
        return WriteOffProblem::ExceedsDamaged;
    return WriteOffProblem::None;
}

double storedQuantity(double value)
{
    // The quick way to the same thousandths for a modest quantity not near a tie; else the
    // text the list shows, read back.
    if (const std::optional<quint64> units = decimal::quickUnits(value, 3, 1e12)) {
        const double stored = double(*units) / 1000.0;
        return value < 0 && *units != 0 ? -stored : stored;
    }
    return convert::val(quantityText(value));
}

QString quantityText(double value)
{
    return convert::formatNumber(value, u"0.000"_s);
}

} // namespace dmgclr
