#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace dmgclr::host {

// One line of an acceptance script: its command word and arguments (double-quoted
// arguments may hold blanks; \" and \\ escape inside quotes).
struct ScriptLine {
    int number = 0;     // 1-based line number in the file
    QString command;    // lower-cased first word
    QStringList args;
    QString error;      // set when the line cannot be parsed (e.g. an unterminated quote)
};

// Splits script text into lines, skipping blank lines and lines starting with '#'.
QVector<ScriptLine> parseScript(const QString &text);

} // namespace dmgclr::host
