// Fuzzed statements through the dialect translator: the tokenizer gives the statement back
// whole, translation and the editable-select check never crash, hang or throw anything but
// the module's own errors, translated queries run on SQLite (the registered functions see
// fuzzed arguments), and the number helpers keep their word.

#include "Fuzz.h"

#include "base/ModuleError.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteDialect.h"
#include "database/sqlite/SqliteConnection.h"

#include <sqlite3.h>

#include <cmath>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

const QStringList StatementSeeds{
    u"select dchclearingid,dchclearingno,dchclearingdate,dchclearingdoneby, case dchcancelled when 1 then 'Yes' when 0 then 'No' end from LOsShopDamageClearingHeader where  dchshopid=1 and dchclearingdate > '20230213' order by dchclearingid "_s,
    u"select * from alistviewdetails where lvwdid=(select lvwid from alistviewheader where   ltrim(rtrim(upper(lvwtransname)))='DAMAGECLEARINGSHOP' and ltrim(rtrim(upper(lvwname)))='LVWITEMS' and ltrim(rtrim(upper(lvwmodulename)))='FRMDAMAGECLEARING')"_s,
    u"select count(*) from losShopDamageClearingHeader where  dchCancelled = 1  and dchClearingId = 12 and dchShopId = 1"_s,
    u"update LOsShopDamageClearingHeader set dchcancelled = 1 ,dchCancelledRemarks = ? where dchshopid=1 and dchclearingid  = '12'"_s,
    u"select top 1 isnull(max(convert(int, right(dchclearingno, len(dchclearingno) - 2))), 0) + 1 from LOsShopDamageClearingHeader where dchshopid = 1 and left(dchclearingno, 2) = 'DC'"_s,
    u"select substring('abcdef', 2, 3), len(' x '), isnumeric('1e5'), isnumeric('$1,000.50'), convert(varchar(10), getdate(), 112)"_s,
    u"select cast(12.3456 as decimal(18,3)), convert(numeric(5,2), '123.456'), cast('12' as int) + 1, convert(char(4), 7)"_s,
    u"select [dchclearingno] + ' / ' + \"dchclearingdoneby\" from [LOsShopDamageClearingHeader] where dchclearingdate between '2023/01/01' and '2023-12-31 23:59:59'"_s,
    u"select a.currencyid CurID,SellingRate from aaccountmaster a, ExchangeRateDetail b Where a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID and a.accountID=1100 and a.companyid=1"_s,
    u"select sum(badstock) from ShopStock where shopid=1 and itemid in (1, 2, 3) -- stock\n/* block */ and badstock <> 0"_s,
    u"SELECT UserName FROM loUsers WHERE UserId = 1"_s,
    u"select convert(datetime, '20230315'), dateadd(day, -30, getdate()), datediff(day, '2023-01-01', '2023-03-15')"_s,
    u"select 'it''s', N'unicode', 0x1F, 1.5e3, -.5, ?, @p1 from aSettings"_s,
};

const QStringList SqlTokens{
    u"select "_s, u" from "_s, u" where "_s, u" and "_s, u" or "_s, u"("_s, u")"_s, u"'"_s, u"''"_s, u"\""_s,
    u"["_s, u"]"_s, u","_s, u"?"_s, u"--"_s, u"/*"_s, u"*/"_s, u"convert("_s, u"cast("_s, u" as "_s,
    u"decimal(18,3)"_s, u"varchar("_s, u"int"_s, u"left("_s, u"right("_s, u"substring("_s, u"len("_s,
    u"isnull("_s, u"isnumeric("_s, u"getdate()"_s, u"top "_s, u"order by "_s, u"case when "_s, u" then "_s,
    u" end"_s, u"+"_s, u"-"_s, u"*"_s, u"/"_s, u"%"_s, u"<>"_s, u"!="_s, u">="_s, u"1e308"_s, u"-2147483648"_s,
    u"99999999999999999999"_s, u"."_s, u";"_s, u"N'"_s, u"0x"_s, u"@"_s, u"between "_s, u" in ("_s,
    u"'20230315'"_s, u"dchclearingid"_s, u"LOsShopDamageClearingHeader"_s,
};

// Every statement runs on a scratch database; a statement that would run long is stopped.
int stopLongRuns(void *)
{
    return 1;
}

} // namespace

class TestFuzzDialect : public QObject {
    Q_OBJECT

private slots:
    void tokenizeAndTranslate()
    {
        const int tried = fuzz::run("dialect translate", StatementSeeds, SqlTokens, 60000, [](const QString &sql) {
            QString joined;
            for (const sqldialect::Token &t : sqldialect::tokenize(sql))
                joined += t.text;
            if (joined != sql) {
                qWarning("tokens do not give the statement back");
                return false;
            }
            try {
                const QString translated = sqldialect::translate(sql);
                (void)sqldialect::editableSelect(translated);
            } catch (const ModuleError &) {
                // A statement the translator refuses is the caller's trapped error.
            }
            return true;
        });
        QVERIFY(tried > 0);
    }

    void translatedQueriesRun()
    {
        auto con = SqliteConnection::openInMemory();
        migrateSchema(*con);
        con->execute(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (1, 1, 1, 2, 3.5)"_s);
        // A runaway query (a huge join, a recursive expression) is interrupted, not waited for.
        sqlite3_progress_handler(con->handle(), 2000000, stopLongRuns, nullptr);
        const int tried = fuzz::run("dialect queries on SQLite", StatementSeeds, SqlTokens, 15000, [&](const QString &sql) {
            const QString head = sql.trimmed().left(6).toLower();
            if (head != u"select"_s)
                return true; // only queries: the scratch database keeps its tables
            try {
                auto rs = con->open(sql, CursorType::ForwardOnly, LockType::ReadOnly, {u"p"_s, 1});
                for (int row = 0; row < 20 && !rs->eof(); ++row, rs->moveNext())
                    for (int i = 0; i < rs->fieldCount(); ++i)
                        (void)rs->field(i);
            } catch (const ModuleError &) {
                // Refused or failed statements are trapped errors of the caller.
            }
            return true;
        });
        QVERIFY(tried > 0);
    }

    void numberHelpers()
    {
        const QStringList seeds{u"12"_s, u" -3.5 "_s, u"1e5"_s, u"$1,000.50"_s, u"1d2"_s, u"."_s, u"+"_s, u"0x1F"_s,
                                u"1,2,3"_s, u"١٢٣"_s, u"12abc"_s, u""_s};
        const QStringList tokens{u"1"_s, u"9"_s, u"."_s, u","_s, u"e"_s, u"E+"_s, u"d-"_s, u"-"_s, u"+"_s, u"$"_s,
                                 u" "_s, u"\t"_s, u"0"_s, u"308"_s, u"99999"_s};
        int index = 0;
        const int tried = fuzz::run("dialect numbers", seeds, tokens, 40000, [&](const QString &text) {
            (void)sqldialect::isNumericText(text);
            // decimalText over a range of values, precisions and scales (some out of range).
            const double values[] = {text.toDouble(), double(text.size()) * 1.0005, -0.0005, 1e300, -1e-300,
                                     std::nan(""), HUGE_VAL};
            const double value = values[index % int(std::size(values))];
            // decimal(precision, scale): 1 to 38 digits, -2 to 11 decimals (a negative scale
            // or one above the precision names no decimal type and answers nothing).
            const int precision = 1 + (index * 7) % 38;
            const int scale = (index * 3) % 14 - 2;
            ++index;
            const std::optional<QString> out = sqldialect::decimalText(value, precision, scale);
            if (out && (scale < 0 || scale > precision)) {
                qWarning("decimalText(%g, %d, %d) = %s: no such decimal type", value, precision, scale,
                         qPrintable(*out));
                return false;
            }
            if (out && scale > 0 && precision >= scale) {
                const qsizetype dot = out->indexOf(u'.');
                if (dot < 0 || out->size() - dot - 1 != scale) {
                    qWarning("decimalText(%g, %d, %d) = %s: not %d decimals", value, precision, scale,
                             qPrintable(*out), scale);
                    return false;
                }
            }
            return true;
        });
        QVERIFY(tried > 0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzDialect)
#include "tst_fuzz_dialect.moc"
