#pragma once

// The module's constants, one home for each: every layer may read them.

#include <QString>

namespace dmgclr {

// The class-name prefix of the component: the first part of its ProgID, and the source the
// module's own runtime errors carry.
inline const QString ClassNamePrefix = QStringLiteral("dmgclr01");

// This module's interface number in the suite's rights, prefixes and audit records.
inline constexpr qint32 intInterfaceID = 1510;

// The browse grid's columns (row 0 holds the headings, data rows start at 1).
namespace BrowseColumn {
inline constexpr int ClearingId = 0; // hidden
inline constexpr int ClearingNo = 1;
inline constexpr int ClearingDate = 2;
inline constexpr int DoneBy = 3;
inline constexpr int Cancelled = 4; // "Yes" or "No"
} // namespace BrowseColumn

} // namespace dmgclr
