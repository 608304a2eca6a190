#include "scriptrunner/ScriptParser.h"

namespace dmgclr::host {

namespace {

ScriptLine parseLine(int number, QStringView line)
{
    ScriptLine result;
    result.number = number;
    QStringList words;
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        while (i < n && line[i].isSpace())
            ++i;
        if (i >= n)
            break;
        QString word;
        if (line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = line[i];
                if (c == u'\\' && i + 1 < n && (line[i + 1] == u'"' || line[i + 1] == u'\\')) {
                    word += line[i + 1];
                    i += 2;
                } else if (c == u'"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    word += c;
                    ++i;
                }
            }
            if (!closed) {
                // On an unclosed quote the words read so far are dropped: the result has only the
                // line number and the error, with an empty command.
                result.error = QStringLiteral("unterminated quoted text");
                return result;
            }
        } else {
            while (i < n && !line[i].isSpace())
                word += line[i++];
        }
        // A pair of quotes with nothing between them adds an empty argument.
        words << word;
    }
    if (!words.isEmpty()) {
        // Arguments keep their case; only the command is lowercased.
        result.command = words.takeFirst().toLower();
        result.args = words;
    }
    return result;
}

} // namespace

QVector<ScriptLine> parseScript(const QString &text)
{
    QVector<ScriptLine> lines;
    const QStringList raw = text.split(u'\n');
    for (int i = 0; i < raw.size(); ++i) {
        QStringView line = QStringView(raw[i]).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // i + 1 numbers lines from 1 and still counts the skipped lines, so numbers match the
        // script text.
        lines << parseLine(i + 1, line);
    }
    return lines;
}

} // namespace dmgclr::host
