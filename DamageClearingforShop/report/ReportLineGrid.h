#pragma once
// A line of the text report drawn on screen or paper as the character printer prints it: a
// fixed left-to-right grid of positions, one a character (a character beyond 16 bits
// included), whatever the text. A right-to-left word or phrase is shaped inside its own
// cell and never turns the line around; a character wider than a position (Chinese) is
// narrowed into its cell instead of pushing later columns right. The printer's control
// codes (shift-out 14, shift-in 15 and the other codes below 32) take no position and are
// never shown as boxes.

#include <QList>
#include <QPointF>
#include <QString>

class QPainter;

namespace dmgclr {

// One cell of a line: the text drawn from grid position `position` (0-based) over
// `positions` positions.
struct ReportLineRun {
    int position = 0;
    int positions = 0;
    QString text;
    bool rightToLeft = false;
    bool operator==(const ReportLineRun &) const = default;
};

// The line without the printer's control codes (what a reader of the line sees).
QString reportLineShown(const QString &line);

// The cells of a line: runs of non-blank characters; a word that holds right-to-left
// letters takes the words after it, one blank apart, that hold no left-to-right letter
// (more of the phrase, a number and its unit), so a right-to-left phrase reads as one.
QList<ReportLineRun> reportLineRuns(const QString &line);

// Paints the line with its first position at `origin` (x at the left edge, y the baseline),
// each position `advance` wide, in the painter's font and pen.
void paintReportLine(QPainter &painter, QPointF origin, double advance, const QString &line);

} // namespace dmgclr
