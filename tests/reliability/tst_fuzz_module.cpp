// Fuzzed settings files and exchange-rate texts: the settings reader answers a value that
// stands in the file, "" or "NotFound", and the exchange-rate routines answer a rate or a
// trapped error, whatever the text; the write-off box's key filter lets in only digits and
// "." whatever the box reports; none crashes or hangs.

#include "Fuzz.h"

#include "services/ModuleContext.h"
#include "module/basShopClearing.h"
#include "base/ModuleError.h"
#include "base/MsgBox.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsCoreGen.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <climits>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

const QStringList SettingsSeeds{
    u"PrinterName :=LPT1\r\nReportPath :=C:\\reports\r\nPageLength :=66\r\n"_s,
    u"printername :=\\\\server\\printer\nPAGELENGTH :=NotFound\n"_s,
    u"PrinterName :=\r\n"_s,
    u":=value\r\nPrinterName :=x"_s,
    u"no assignment here\nPrinterName :=x"_s,
    u"PrinterName :=a:=b\rPageLength:=7"_s,
    u"اسم :=قيمة\r\nPrinterName :=طابعة"_s,
    u""_s,
};
const QStringList SettingsTokens{u"\r\n"_s, u"\n"_s, u"\r"_s, u":="_s, u":"_s, u"="_s, u" "_s,
                                 u"PrinterName "_s, u"PageLength "_s, u"NOTFOUND"_s, u"NotFound"_s};

const QStringList RateSeeds{u"1:3:-1:3.75:"_s, u"1:-1:"_s, u"-"_s, u""_s, u"   "_s, u"1:2:3:-1:2.5:"_s,
                            u"1:3:-1:"_s, u"a:b:-c:d:"_s, u"1:3:-1:3.75:-9:"_s, u"70000:-1:"_s,
                            u"1:3:-0:0:"_s, u"1::-1::"_s};
const QStringList RateTokens{u":"_s, u"-"_s, u"1"_s, u"3"_s, u"3.75"_s, u"0"_s, u"32767"_s, u"32768"_s,
                             u"-32769"_s, u"1e308"_s, u"."_s, u" "_s, u"abc"_s};

// Silences the error component's warnings (it logs each trapped error) while fuzzing.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

class TestFuzzModule : public QObject {
    Q_OBJECT

private slots:
    void settingsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"ShopSetting.txt"_s);
        ScriptedMessageBoxes boxes;
        MessageBoxHandlerScope scope(boxes);
        const QtMessageHandler previous = qInstallMessageHandler(quiet);
        moduleContext() = ModuleContext();
        moduleContext().strMsgboxCaption = u"Damage Clearing"_s;
        const QStringList keys{u"PrinterName"_s, u"pagelength"_s, u"ReportPath"_s, u""_s, u"اسم"_s};
        int index = 0;
        const int tried = fuzz::run("settings file", SettingsSeeds, SettingsTokens, 4000, [&](const QString &content) {
            // Every other file is written as raw bytes, so broken UTF-8 reaches the reader too.
            QByteArray bytes = content.toUtf8();
            if (index % 2 == 1)
                bytes = content.toLatin1();
            const QString key = index % 7 == 6 ? content.left(index % 13) : keys.at(index % int(keys.size()));
            ++index;
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
                return false;
            file.close();
            const QString answer = FileCode(key, path);
            if (!answer.isEmpty() && answer != u"NotFound"_s && !QString::fromUtf8(bytes).contains(answer)) {
                qInstallMessageHandler(previous);
                qWarning("FileCode answered %s, which the file does not hold", qPrintable(answer));
                return false;
            }
            boxes.clear();
            return true;
        });
        qInstallMessageHandler(previous);
        QVERIFY(tried > 0);
    }

    void exchangeRateText()
    {
        auto con = SqliteConnection::openInMemory();
        migrateSchema(*con);
        ModuleContext &context = moduleContext();
        context = ModuleContext();
        context.adocon = con;
        context.intCompanyID = 1;
        const qint16 currencies[] = {1, 3, 0, -1, 32767};
        int index = 0;
        const int tried = fuzz::run("exchange-rate text", RateSeeds, RateTokens, 40000, [&](const QString &text) {
            context.strExchangeRates = text;
            const qint16 from = currencies[index % 5];
            const qint16 to = currencies[(index / 5) % 5];
            ++index;
            try {
                const double rate = fnGetConversionRate(from, to);
                if (from == to && rate != 1 && std::isfinite(rate) && rate == rate) {
                    qWarning("the rate of a currency to itself is %g", rate);
                    return false;
                }
            } catch (const ModuleError &) {
            }
            try {
                (void)fnCurrencyListed(from);
            } catch (const ModuleError &) {
            }
            if (index % 8 == 0) {
                try {
                    // No party has a rate in the empty database: the text comes back as given.
                    const QString answer = fnAddExchangeRate(text, u"A"_s, 1100);
                    if (answer != text) {
                        qWarning("fnAddExchangeRate changed a text it added nothing to");
                        return false;
                    }
                } catch (const ModuleError &) {
                }
            }
            return true;
        });
        QVERIFY(tried > 0);
    }

    // The write-off quantity box's key filter, with whatever the box reports: any text, a
    // cursor or selection start outside the text, a selection the text does not hold.
    void writeOffKeyFilter()
    {
        const QStringList seeds{u"12.5"_s, u""_s, u"999999999999999"_s, u"0.125"_s, u"."_s, u"1.2.3"_s, u"abc"_s,
                                u"١٢"_s};
        const QStringList tokens{u"0"_s, u"9"_s, u"."_s, u"99999"_s, u" "_s, u"-"_s};
        const int keys[] = {'0', '5', '9', '.', '-', 'a', 8, 13, 0, -1, 31, 32, 0x663, 0x10000 + '1', INT_MIN};
        const int positions[] = {0, 1, 3, -1, 15, 100, INT_MAX, INT_MIN};
        clsCoreGen gen;
        QObject box;
        int index = 0;
        const int tried = fuzz::run("write-off key filter", seeds, tokens, 40000, [&](const QString &text) {
            const int key = keys[index % int(std::size(keys))];
            const int cursor = positions[(index / 3) % int(std::size(positions))];
            const int start = positions[(index / 7) % int(std::size(positions))];
            const QString selected = index % 5 == 0 ? QString() : text.mid(index % 4, index % 6) + (index % 11 == 0 ? u"x"_s : QString());
            ++index;
            box.setProperty("text", text);
            box.setProperty("cursorPosition", cursor);
            box.setProperty("selectedText", selected);
            box.setProperty("selectionStart", index % 2 ? QVariant(start) : QVariant());
            int keyAscii = key;
            gen.TextValidateNum(&box, keyAscii, 18, 3);
            if (keyAscii != key && keyAscii != 0) {
                qWarning("the filter changed key %d into %d", key, keyAscii);
                return false;
            }
            // Whatever the box holds, a key that is neither a digit nor "." never gets in.
            const bool digitOrPoint = (key >= '0' && key <= '9') || key == '.';
            if (key >= 32 && !digitOrPoint && keyAscii != 0) {
                qWarning("key %d got in", key);
                return false;
            }
            return true;
        });
        QVERIFY(tried > 0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzModule)
#include "tst_fuzz_module.moc"
