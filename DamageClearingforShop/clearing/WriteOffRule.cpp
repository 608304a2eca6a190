#include "clearing/WriteOffRule.h"

#include "base/Convert.h"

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
    return convert::val(quantityText(value));
}

QString quantityText(double value)
{
    return convert::formatNumber(value, u"0.000"_s);
}

} // namespace dmgclr
