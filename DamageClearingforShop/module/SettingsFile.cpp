// The settings file reader: lines of the form "name :=value".

#include "module/basShopClearing.h"
#include "base/ModuleConstants.h"

#include "services/ModuleContext.h"
#include "base/ModuleError.h"
#include "base/MsgBox.h"
#include "services/ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

const QString &SettingsSource = ClassNamePrefix;
const QString RoutineName = u"FileCode "_s;

constexpr qint64 MaxSettingsFileSize = 64 * 1024;

QString unreadable(const QString &filePath, const QString &why)
{
    return u"The settings file %1 cannot be read: "_s.arg(QFileInfo(filePath).fileName()) + why;
}

// The file's lines: each ends at a carriage return, optionally followed by a line feed, or
// at a lone line feed; the end of the file ends the last line (no empty line after a final
// line end).
QStringList fileLines(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (info.isDir())
        throw ModuleError(75, SettingsSource, unreadable(filePath, u"it is a folder, not a file."_s));
    if (!info.isFile())
        throw ModuleError(ErrorNumber::FileNotFound, SettingsSource, u"File not found"_s);
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw ModuleError(75, SettingsSource, unreadable(filePath, file.errorString() + u'.'));
    // A settings file is a few hundred bytes: what is larger is not one, and is not read
    // again and again for every setting.
    const QByteArray bytes = file.read(MaxSettingsFileSize + 1);
    file.close();
    if (bytes.size() > MaxSettingsFileSize)
        throw ModuleError(75, SettingsSource,
                          unreadable(filePath, u"it is larger than a settings file can be (%1 KB)."_s
                                                   .arg(MaxSettingsFileSize / 1024)));
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff") || bytes.contains('\0'))
        throw ModuleError(75, SettingsSource,
                          unreadable(filePath, u"it is not plain text (UTF-16 or a binary file); save it as plain "
                                               "text."_s));
    const QString text = QString::fromUtf8(bytes);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// The name a settings line gives: its characters before the one that precedes ":=". A line
// without ":=", or with it first, names nothing and cannot be read past.
QString lineName(const QString &line, qsizetype assignAt)
{
    if (assignAt < 1)
        throw ModuleError(ErrorNumber::InvalidProcedureCall, SettingsSource,
                          u"Invalid procedure call or argument: the settings line \""_s + line
                              + u"\" has no name before \":=\""_s);
    return line.left(assignAt - 1).toUpper();
}

} // namespace

QString FileCode(const QString &key, const QString &filePath)
{
    const ModuleContext &context = moduleContext();
    try {
        const QString wanted = key.toUpper();
        QString name;
        QString value;
        for (const QString &line : fileLines(filePath)) {
            const qsizetype assignAt = line.indexOf(u":="_s);
            name = lineName(line, assignAt);
            if (name == wanted) {
                value = line.mid(assignAt + 2);
                break;
            }
        }
        if (name != wanted) {
            MsgBox(key + u"  invalid parameter in Settings.ini file"_s, vbCritical | vbOKOnly, context.strMsgboxCaption);
            value = u"NotFound"_s;
        }
        if (value.isEmpty() || value == u"NOTFOUND"_s)
            return {};
        return value;
    } catch (...) {
        const ModuleError error = currentError();
        if (error.number() == ErrorNumber::FileNotFound)
            MsgBox(u" Settings.ini file not found"_s, vbCritical | vbOKOnly, context.strMsgboxCaption);
        else if (error.number() == 75)
            MsgBox(error.description(), vbCritical | vbOKOnly, context.strMsgboxCaption);
        fnReportError(ModuleNameShopClearing, RoutineName, error);
        return {};
    }
}

} // namespace dmgclr
