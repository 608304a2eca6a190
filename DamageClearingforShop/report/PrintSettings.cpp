/*
 * Reads print settings through the settings reader FileCode, asking it again on every call, and
 * converts each answer in one of the ways the header lists. settingPresent scans the file itself,
 * so an optional key can be tested without the reader's message.
 */
#include "report/PrintSettings.h"

#include "services/ModuleContext.h"
#include "module/basShopClearing.h"
#include "base/Convert.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace dmgclr {

namespace {

qint16 roundedInt16(double value)
{
    // Rounded half to even before the 16-bit conversion: 2.5 gives 2, 3.5 gives 4.
    return convert::toInt16(QVariant(convert::roundHalfEven(value)));
}

} // namespace

QString printSettingsFile()
{
    return QDir(moduleContext().applicationFolder).filePath(QStringLiteral("ShopSetting.txt"));
}

qint16 settingStrict(const QString &key, const QString &file)
{
    return convert::toInt16(QVariant(convert::trimBlanks(FileCode(key, file).toUpper())));
}

qint16 settingLenient(const QString &key, const QString &file)
{
    return roundedInt16(convert::val(convert::trimBlanks(FileCode(key, file).toUpper())));
}

qint16 settingPlainLenient(const QString &key, const QString &file)
{
    return roundedInt16(convert::val(FileCode(key, file)));
}

qint16 settingRaw(const QString &key, const QString &file)
{
    return convert::toInt16(QVariant(FileCode(key, file)));
}

QString settingText(const QString &key, const QString &file)
{
    return convert::trimBlanks(FileCode(key, file).toUpper());
}

bool settingPresent(const QString &key, const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString wanted = key.toUpper();
    // No more than the settings reader takes (it refuses a larger file and says so).
    const QString text = QString::fromUtf8(f.read(64 * 1024));
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype at = line.indexOf(u":=");
        // A line without ":=", or one that starts with it, ends the search; so does an empty line,
        // such as the one after a final line end.
        if (at < 1)
            return false;   // the reader cannot read past such a line either
        if (line.left(at - 1).toString().toUpper() == wanted)
            return true;
    }
    return false;
}

QString settingOptional(const QString &key, const QString &file, const QString &fallback)
{
    // The file is read twice here: once to find the key, once by the reader for its value.
    return settingPresent(key, file) ? FileCode(key, file) : fallback;
}

} // namespace dmgclr
