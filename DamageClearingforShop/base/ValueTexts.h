#pragma once

// The texts of the numbers met in one pass over a list, each made once and shared: a list
// repeats its quantities and amounts, and every text made is one more string to hold and
// free. Keeps at most 4,096 values (then starts again).

#include <QHash>
#include <QString>

#include <utility>

namespace dmgclr {

template <class MakeText>
class ValueTexts {
public:
    explicit ValueTexts(MakeText make) : m_make(std::move(make)) {}

    const QString &text(double value)
    {
        auto known = m_texts.constFind(value);
        if (known == m_texts.cend()) {
            if (m_texts.size() >= Limit)
                m_texts.clear();
            known = m_texts.insert(value, m_make(value));
        }
        return *known;
    }

private:
    static constexpr qsizetype Limit = 4096;
    MakeText m_make;
    QHash<double, QString> m_texts;
};

} // namespace dmgclr
