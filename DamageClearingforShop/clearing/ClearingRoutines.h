#pragma once

// The clearing editor's routines that need no window: the next clearing number as the editor
// shows it, and the exchange-rate conversion the editor offers other components. They read
// the calling thread's module context.

#include <QString>

namespace dmgclr {

// The editor's window name, under which its routines report trapped errors.
inline const QString EditorWindowName = QStringLiteral("frmDamageClearing");

// The shop's next clearing number (ClearingStore::nextNumber). Traps its failures (reported
// as "frmDamageClearing" / "GenerateClearingNo ") and then answers an empty text.
QString GenerateClearingNo();

// (1 / dblFromExchangeRate) x the selling rate of the currency intToCurrencyID in the
// company's exchange-rate tables (1 when missing or 0). A from-rate of 0 is first set to 1,
// in the caller's variable too. Traps nothing.
double ConvertExchangeRate(double &dblFromExchangeRate, qint32 &intToCurrencyID);

// Always 0; the argument is not touched.
double GetExchangeRate(bool &blnconmode);

} // namespace dmgclr
