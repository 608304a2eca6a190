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

#include <algorithm>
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
        ++c.lookups;
        // The value of the cell above first: lists repeat in runs (a day's dates, "No").
        if (c.last && c.last->holds(bytes)) {
            ++c.hits;
            return c.last->text;
        }
        if (!c.table)
            c.table = std::make_unique<std::array<Slot, SlotCount>>();
        // Two slots per hash, the newer first: two values that share a hash both stay.
        const size_t at = size_t(hashOf(bytes) >> (64 - SetBits)) * 2;
        Slot &newer = (*c.table)[at];
        Slot &older = (*c.table)[at + 1];
        if (Slot *found = newer.holds(bytes) ? &newer : older.holds(bytes) ? &older : nullptr) {
            ++c.hits;
            c.last = found;
            return found->text;
        }
        if (c.lookups >= TrialLookups && c.hits < c.lookups / 4) {
            c.used = false; // repeats too little to be worth the lookups
            c.last = nullptr;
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
        c.last = &newer;
        return made;
    }

private:
    static constexpr int SetBits = 8; // 256 pairs of slots
    static constexpr size_t SlotCount = size_t(2) << SetBits;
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
        const Slot *last = nullptr; // the slot that answered last
        qint64 lookups = 0;
        qint64 hits = 0;
        bool used = true;
    };

    // Eight bytes at a time, each word mixed by one multiplication (a list's cells are short);
    // the top bits, where every byte counts, pick the slots.
    static quint64 hashOf(QByteArrayView bytes)
    {
        constexpr quint64 Mix = 0x9E3779B97F4A7C15ull;
        const char *p = bytes.data();
        qsizetype left = bytes.size();
        quint64 h = quint64(left) * Mix;
        while (left > 0) {
            quint64 word = 0;
            std::memcpy(&word, p, size_t(std::min<qsizetype>(left, 8)));
            h = (h ^ word) * Mix;
            p += 8;
            left -= 8;
        }
        return h;
    }

    std::vector<Column> m_columns;
};

} // namespace dmgclr
