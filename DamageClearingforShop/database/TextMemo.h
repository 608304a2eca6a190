#pragma once

// The texts of a result's cells, each made once per distinct stored value. A cell whose
// stored bytes a recent cell of its column had answers the text made for that cell, shared
// (one string, counted), so a list of repeating values (names, dates, "Yes"/"No") costs one
// conversion and one string per value rather than per row. Each column keeps the texts of
// its last few hundred values, found by the bytes' hash; a column found to repeat little
// (ids, numbers) soon stops being looked up, and then costs one test per cell.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace dmgclr {

class TextMemo {
public:
    // The text of `bytes` in `column`: one made earlier from the same bytes, or make() kept.
    template <typename Make>
    QString text(int column, QByteArrayView bytes, Make &&make)
    {
        if (size_t(column) >= m_columns.size())
            m_columns.resize(size_t(column) + 1);
        Column &c = m_columns[size_t(column)];
        if (!c.used)
            return make();
        if (!c.table)
            c.table = std::make_unique<std::array<Slot, SlotCount>>();
        // Two slots per hash, the newer first: two values that share a hash both stay.
        const size_t at = (hashOf(bytes) % (SlotCount / 2)) * 2;
        Slot &newer = (*c.table)[at];
        Slot &older = (*c.table)[at + 1];
        ++c.lookups;
        if (Slot *found = newer.holds(bytes) ? &newer : older.holds(bytes) ? &older : nullptr) {
            ++c.hits;
            return found->text;
        }
        if (c.lookups >= TrialLookups && c.hits < c.lookups / 4) {
            c.used = false; // repeats too little to be worth the lookups
            c.table.reset();
            return make();
        }
        QString made = make();
        std::swap(newer, older);
        // The slot's buffer is reused: once warm, a miss allocates nothing for the bytes.
        newer.bytes.resize(bytes.size());
        std::memcpy(newer.bytes.data(), bytes.data(), size_t(bytes.size()));
        newer.text = made;
        newer.filled = true;
        return made;
    }

private:
    static constexpr size_t SlotCount = 512;
    static constexpr qint64 TrialLookups = 1024;

    struct Slot {
        QByteArray bytes;
        QString text;
        bool filled = false;

        bool holds(QByteArrayView b) const
        {
            return filled && bytes.size() == b.size() && std::memcmp(bytes.constData(), b.data(), size_t(b.size())) == 0;
        }
    };
    struct Column {
        std::unique_ptr<std::array<Slot, SlotCount>> table;
        qint64 lookups = 0;
        qint64 hits = 0;
        bool used = true;
    };

    // FNV-1a: cheap over the short texts of a list's cells.
    static quint32 hashOf(QByteArrayView bytes)
    {
        quint32 h = 2166136261u;
        for (const char ch : bytes) {
            h ^= quint8(ch);
            h *= 16777619u;
        }
        return h;
    }

    std::vector<Column> m_columns;
};

} // namespace dmgclr
