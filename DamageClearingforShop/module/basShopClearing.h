#pragma once

// basShopClearing: the routines the module's windows share. Rights and user names, the
// exchange-rate text, list-view layouts, the browse-row refresh and the settings file reader.
// None of them needs a widget; the window-bound helpers (EnterAsTab, fnCheckRequired) are in
// module/InputHelpers.h. Every routine reads the calling thread's module context.
//
// Routines that trap their failures (fnUSerRights, UpdateEditedRow, FileCode) report them
// through fnReportError under the module name below; all others let a failure (a ModuleError)
// reach the caller's trap.

#include <QObject>
#include <QString>

namespace dmgclr {

class FlexGrid;
class ListView;

// The name this module reports its trapped errors under.
inline const QString ModuleNameShopClearing = QStringLiteral("basShopClearing");

// --- rights and user names ----------------------------------------------------------------

// The one rights rule of the module: whether the rights text grants the right letter(s).
// Both sides are compared trimmed and in upper case; the letters must occur together, in
// that order. A rights text reading "ADMIN" grants no right at all, and an empty letter asks
// for nothing and is never granted. fnUSerRights and MarkCancelledRows both ask this.
bool hasRight(const QString &letter, const QString &rights);

// Whether the current user (strFunctionRights of the module context) holds the right. On a
// read-only connection the writing rights "N", "E" and "D" are never granted, so every
// command that writes stays disabled. letter comes back trimmed and upper-cased, and strFunctionRights is rewritten trimmed and
// upper-cased. Traps its failures (reported as "fnUSerRights") and then answers false.
bool fnUSerRights(QString &letter);

// Delete follows the grid's current row (disabled on a cancelled row, else enabled when the
// user is granted "D" as by fnUSerRights, else left alone; cmdDelete's "enabled" property), every cell of a
// cancelled row (column 4 "Yes") gets red text (255), and the last row becomes current, the
// top row and selected across all columns. A grid the routine cannot read (fewer than five
// columns) raises to the caller. A caller that painted each cancelled row as it filled the grid
// (PaintCancelledRow) passes RowsPainted::Yes, and the rows are not looked through again.
enum class RowsPainted : bool { No, Yes };
void MarkCancelledRows(FlexGrid &grid, QObject *cmdDelete, RowsPainted painted = RowsPainted::No);

// Every cell of the row shows red text (255), as a cancelled clearing's row does.
void PaintCancelledRow(FlexGrid &grid, qint32 row);

// The user's name from loUsers, or an empty text when there is no such user.
QString fnGetUserName(qint32 userId);

// Whether sought occurs in searched (case-sensitive); an empty searched text holds nothing.
bool fnInStr(const QString &sought, const QString &searched);

// --- exchange rates -------------------------------------------------------------------------
//
// The exchange-rate text: currency ids each followed by ":", a "-", then the selling rates in
// the same order each followed by ":" ("1:3:-1:3.75:"). Taking a text apart fills the module
// context's working lists (exchangeCurrencyIds, exchangeSellingRates); a text without "-"
// raises error 9 (subscript out of range).

// The text with the party's currency and selling rate added (unchanged when the party has
// no currency with a rate, or its currency is listed already). partyType: "V" vendor,
// "C" customer, "D" department, "A" account, "Z" company, "B" the company's cash group
// (any case). Another letter raises error 5.
QString fnAddExchangeRate(const QString &exchangeText, const QString &partyType, qint32 partyId);

// The party's currency ("Z", "D", "V" or "A"), 0 when it has none. Another letter raises 5.
qint16 fnGetCurrencyID(const QString &partyType, qint32 partyId);

// Selling rate of toCurrency divided by that of fromCurrency, from strExchangeRates; 1 when
// either rate is missing or zero.
double fnGetConversionRate(qint16 fromCurrency, qint16 toCurrency);

// Whether the working list of currency ids holds the id.
bool fnCurrencyListed(qint32 currencyId);

// --- list-view layouts and browse rows ------------------------------------------------------

// Applies the stored column layout named by transName, the list's object name and
// moduleName (compared trimmed and without regard to case) to the list: widths and
// alignments of the columns that have a layout row. No layout: the list is unchanged.
// A column the list does not have, or an alignment it refuses, raises to the caller; the
// columns set before keep their new values.
void SetListViewColumns(const QString &transName, ListView &list, const QString &moduleName);

// Brings the browse grid up to date for one clearing: re-reads it through the browse query
// strsql (its "order by" cut off) restricted by condition, then rewrites columns 1 and on of
// the current row (strMode "E"), fills the empty placeholder row, or appends a row holding
// clearingId and selects it at the top. Traps its failures (reported as "UpdateEditedRow").
void UpdateEditedRow(FlexGrid &grid, const QString &strsql, const QString &condition, qint32 &clearingId);

// --- settings file ----------------------------------------------------------------------------

// The value of the first "name :=value" line of the file whose name matches key (without
// regard to case); "" for an empty or "NOTFOUND" value. A key no line names: message
// key + "  invalid parameter in Settings.ini file" and the answer "NotFound". A missing file:
// message " Settings.ini file not found", error report, "". A line before the wanted one
// without ":=" (or with it first): error report, "".
QString FileCode(const QString &key, const QString &filePath);

} // namespace dmgclr
