#pragma once

// The clearing editor's routines that need no window: the next clearing number of the shop,
// the exchange-rate conversion the editor offers other components, and the stock check the
// save makes before it writes off. They read the calling thread's module context.

#include <QString>

namespace dmgclr {

class ListView;

// The editor's window name, under which its routines report trapped errors.
inline const QString EditorWindowName = QStringLiteral("frmDamageClearing");

// Errors the save raises itself (the runtime's user-defined range, vbObjectError + n).
namespace EditorError {
// A write-off is larger than the bad stock of its item and shipment now holds.
inline constexpr qint32 StockShort = -2147221504 + 1001;
// The clearing being edited has no header row any more.
inline constexpr qint32 ClearingVanished = -2147221504 + 1002;
// The clearing being edited was cancelled (by another till) since the editor opened it.
inline constexpr qint32 ClearingCancelled = -2147221504 + 1003;
} // namespace EditorError

// The shop's next clearing number: the prefix of the shop for interface 1510 in the current
// financial year, followed by one more than the largest number in use behind that prefix
// (1 when none). Traps its failures (reported as "frmDamageClearing" / "GenerateClearingNo ")
// and then answers an empty text.
QString GenerateClearingNo();

// The same, raising its failures to the caller.
QString fnNextClearingNo();

// Whether a clearing of the shop already carries that number (compared as the database
// compares texts, without regard to case).
bool fnClearingNoTaken(const QString &clearingNo);

// (1 / dblFromExchangeRate) x the selling rate of the currency intToCurrencyID in the
// company's exchange-rate tables (1 when missing or 0). A from-rate of 0 is first set to 1,
// in the caller's variable too. Traps nothing.
double ConvertExchangeRate(double &dblFromExchangeRate, qint32 &intToCurrencyID);

// Always 0; the argument is not touched.
double GetExchangeRate(bool &blnconmode);

// Raises EditorError::StockShort when a row of the list writes off more than the shop's bad
// stock of its item and shipment (list columns 6 and 5) holds now, naming the item (column 2)
// and both quantities in the description. Rows writing off nothing are not looked at. For an
// edit (editedClearingId not 0) the stock also holds what that clearing wrote off before the
// edit, as kept by spEditShopDamageClearing "O".
void fnCheckStockCoversWriteOffs(const ListView &list, qint32 editedClearingId = 0);

} // namespace dmgclr
