#pragma once

// The reasons and the value of a clearing in the clearing editor, and the line reason in the
// write-off dialog. Attached to the windows from outside, after their own controls:
//
// In the editor: the list gets two columns after its own, "Reason" (8: the reason that
// applies to the line, "Not given" when none does) and "Value" (9: written-off quantity times
// the line's cost, frozen when it was saved, else today's); below the list cboClearingReason
// (the clearing's reason, which applies to every line without one), txtReasonNote (its note)
// and lblClearingValue (the clearing's total value), after cmdCancel in the tab chain.
//
// The write-off dialog shows the line's own reason (lineReasonChoice) and hands a choice back
// (setLineReason), which applies to the line at once; the editor passes both on.
//
// The save asks confirmedReasons() over its drafted lines before it begins (a reason that
// needs a note refused without one, naming the line) and stores what it answered with save(),
// inside its transaction after the detail rows.

#include "analysis/ClearingLines.h"
#include "clearing/Clearing.h"

#include <QHash>
#include <QObject>

#include <optional>

class QBoxLayout;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;

namespace dmgclr {

class Connection;
class ListView;

class ClearingReasonsPanel : public QObject {
    Q_OBJECT
signals:
    // The user changed a reason or a note (the clearing's or a line's).
    void changed();

public:
    // Columns of the editor's list the panel adds.
    static constexpr int ReasonColumn = 8;
    static constexpr int ValueColumn = 9;

    // Adds the columns to the editor's list and makes the controls; the panel is a child of
    // the editor, which places the controls (placeIn).
    ClearingReasonsPanel(QDialog *editor, ListView &list);
    // Puts the controls at the start of `row`, and after `tabAfter` in the tab chain.
    void placeIn(QBoxLayout &row, QWidget *tabAfter);

    // The panel of an editor, nullptr when it has none.
    static ClearingReasonsPanel *of(QObject *editor);

    // Reads the clearing's reasons and frozen costs (clearingId 0: a new clearing, none).
    void load(qint32 clearingId);

    // The note rule over the lines: answers reasonsFor(lines), or shows the message naming the
    // line and answers nothing.
    std::optional<analysis::ClearingReasons> confirmedReasons(const QList<ClearingLine> &lines);

    // Stores the reasons, notes and costs of the lines (as reasonsFor answered them) for the
    // clearing, inside the caller's transaction.
    void save(Connection &connection, qint32 clearingId, const analysis::ClearingReasons &reasons) const;

    // What the editor holds now for its lines (the list's rows as the editor drafted them, one
    // entry per line, in list order): the clearing's reason and note, each line's own reason,
    // note and frozen cost.
    analysis::ClearingReasons reasonsFor(const QList<ClearingLine> &lines) const;

    double totalValue() const { return m_total; }

    // The reasons on offer for the list's line `item` (from 1), the clearing's first, with
    // the line's own reason and note.
    analysis::LineReasonChoice lineReasonChoice(int item);
    // The line's own reason (0: the clearing's) and note, as the user chose them.
    void setLineReason(int item, qint32 reasonId, const QString &note);

private:
    struct Line {
        std::optional<qint32> reasonId;
        QString note;
        std::optional<double> unitCost;
        double valuedQty = 0;
    };

    QList<analysis::ReasonChoice> reasonChoices(const QString &noneText, std::optional<qint32> keep) const;
    std::optional<qint32> clearingReason() const;
    void fillClearingReasons(std::optional<qint32> keep);
    void refreshRows(int first, int last);
    void refreshTotal();
    void showTotal(double total);
    double costOf(qint32 itemId, const Line &line, double qty);
    // The list's row `item` (of item `itemId`): its stored line, if any, and its value (the
    // write-off at its cost). Costs must have been read (readCosts).
    struct RowValue {
        Line line;
        double amount = 0;
    };
    RowValue rowValue(int item, qint32 itemId);
    void readCosts(const QList<qint32> &items);
    QString reasonText(std::optional<qint32> id) const;
    Line &lineAt(int item);

    ListView &m_list;
    QLabel *m_label;
    QComboBox *m_cboClearingReason;
    QLineEdit *m_txtReasonNote;
    QLabel *m_lblClearingValue;
    QHash<quint64, Line> m_lines;
    QHash<qint32, analysis::DamageReason> m_reasons;
    QHash<qint32, double> m_costs;
    double m_shopPercent = 0;
    bool m_percentRead = false;
    double m_total = 0;
    bool m_updating = false;
};

} // namespace dmgclr
