#include "report/ReportLineGrid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

namespace dmgclr {

namespace {

bool isLeftToRight(char32_t c)
{
    return QChar::direction(c) == QChar::DirL;
}

bool isRightToLeft(char32_t c)
{
    switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
        return true;
    default:
        return false;
    }
}

struct Position {
    char32_t code;
    QString text;
};

QList<Position> positionsOf(const QString &line)
{
    QList<Position> out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            out.append({QChar::surrogateToUcs4(c, line[i + 1]), line.mid(i, 2)});
            ++i;
        } else if (c.unicode() >= 32) {
            out.append({c.unicode(), QString(c)});
        }
    }
    return out;
}

} // namespace

QString reportLineShown(const QString &line)
{
    QString out;
    out.reserve(line.size());
    for (const QChar c : line)
        if (c.unicode() >= 32)
            out += c;
    return out;
}

QList<ReportLineRun> reportLineRuns(const QString &line)
{
    const QList<Position> cells = positionsOf(line);
    QList<ReportLineRun> runs;
    qsizetype i = 0;
    while (i < cells.size()) {
        if (cells[i].code == U' ') {
            ++i;
            continue;
        }
        ReportLineRun run;
        run.position = int(i);
        qsizetype end = i;
        while (end < cells.size() && cells[end].code != U' ')
            ++end;
        for (qsizetype k = i; k < end; ++k)
            run.rightToLeft = run.rightToLeft || isRightToLeft(cells[k].code);
        // A right-to-left word joins the words after it, one blank apart, up to the last
        // one that holds right-to-left letters, when none between holds a left-to-right
        // letter (a number and its unit, as in "2 كغ", stay inside the phrase): the phrase
        // is shaped as one, in its reading order. A number after the phrase stays a cell
        // of its own (a quantity column one blank after a full description).
        qsizetype scan = end;
        while (run.rightToLeft && scan + 1 < cells.size() && cells[scan].code == U' ' && cells[scan + 1].code != U' ') {
            qsizetype next = scan + 1;
            bool ltr = false;
            bool rtl = false;
            while (next < cells.size() && cells[next].code != U' ') {
                ltr = ltr || isLeftToRight(cells[next].code);
                rtl = rtl || isRightToLeft(cells[next].code);
                ++next;
            }
            if (ltr)
                break;
            scan = next;
            if (rtl)
                end = next;
        }
        for (qsizetype k = i; k < end; ++k)
            run.text += cells[k].text;
        run.positions = int(end - i);
        runs.append(run);
        i = end;
    }
    return runs;
}

void paintReportLine(QPainter &painter, QPointF origin, double advance, const QString &line)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double top = origin.y() - metrics.ascent();
    const double height = metrics.height();
    for (const ReportLineRun &run : reportLineRuns(line)) {
        const double cell = run.positions * advance;
        const double natural = metrics.horizontalAdvance(run.text);
        QTextOption option(run.rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        option.setTextDirection(run.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        painter.save();
        painter.translate(origin.x() + run.position * advance, top);
        // Wider than its cell (full-width letters): narrowed into it, never past it.
        if (natural > cell && natural > 0)
            painter.scale(cell / natural, 1.0);
        painter.drawText(QRectF(0, 0, std::max(cell, natural), height), run.text, option);
        painter.restore();
    }
}

} // namespace dmgclr
