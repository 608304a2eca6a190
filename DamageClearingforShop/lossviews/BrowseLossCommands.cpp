/*
 * Adds two command buttons to an existing browse dialog. It places them in a new row just above
 * the row that holds `after` when that row's enclosing box layout can be found, and otherwise
 * appends the row to the dialog's layout. It then links them into the tab chain after `after` and
 * enables each by a user right. Each click builds a modal window from the module context, and a
 * ModuleError raised there goes to fnReportError under the FrmMaster routine names.
 */
#include "lossviews/BrowseLossCommands.h"

#include "lossviews/frmDamageReasons.h"
#include "lossviews/frmLossAnalysis.h"
#include "module/basShopClearing.h"
#include "widgets/ModalWindows.h"
#include "services/ModuleContext.h"
#include "services/ReportError.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QDialog>
#include <QPushButton>


using namespace Qt::Literals::StringLiterals;

namespace dmgclr {

namespace {

// Falls back to makeUnopenedConnection when the context holds no connection.
std::shared_ptr<Connection> connection()
{
    ModuleContext &context = moduleContext();
    return context.adocon ? context.adocon : makeUnopenedConnection();
}

// The layout that holds `widget`, searched from `layout` down.
QBoxLayout *rowOf(QLayout *layout, QWidget *widget)
{
    // A depth-first search that returns the first layout whose direct items include the widget;
    // the cast yields nullptr when that layout is not a box layout.
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout *found = rowOf(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

// The box layout that holds `inner` as one of its items.
QBoxLayout *parentOf(QLayout *layout, QLayout *inner)
{
    if (!layout)
        return nullptr;
    // For widget items, itemAt(i)->layout() is nullptr, and the recursive call then returns
    // nullptr at once.
    for (int i = 0; i < layout->count(); ++i) {
        QLayout *child = layout->itemAt(i)->layout();
        if (child == inner)
            return qobject_cast<QBoxLayout *>(layout);
        if (QBoxLayout *found = parentOf(child, inner))
            return found;
    }
    return nullptr;
}

// Passes a local copy of the letter, so whatever fnUSerRights does to its argument stays local.
bool granted(const QString &right)
{
    QString letter = right;
    return fnUSerRights(letter);
}

} // namespace

void addLossCommands(QDialog *browse, QPushButton *after)
{
    auto *cmdAnalysis = new QPushButton(u"Loss &Analysis"_s, browse);
    cmdAnalysis->setObjectName(u"cmdAnalysis"_s);
    auto *cmdReasons = new QPushButton(u"Reas&ons"_s, browse);
    cmdReasons->setObjectName(u"cmdReasons"_s);
    // A row of their own above the window's buttons, right-aligned, in the room the search
    // frame leaves there: the window keeps its size.
    auto *row = new QHBoxLayout;
    for (QPushButton *b : {cmdAnalysis, cmdReasons}) {
        // Without autoDefault these buttons do not become the dialog's default button when they
        // take the focus.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    QBoxLayout *buttons = rowOf(browse->layout(), after);
    // The enclosing column is needed so that inserting at the index of the button row puts the new
    // row directly above it.
    QBoxLayout *column = buttons ? parentOf(browse->layout(), buttons) : nullptr;
    if (column) {
        // Aligned, not stretched: the column takes no more width than before when the
        // window grows.
        column->insertLayout(column->indexOf(buttons), row);
        column->setAlignment(row, Qt::AlignRight);
    }
    else if (browse->layout())
        browse->layout()->addItem(row);
    // Links both buttons into the tab chain straight after `after`.
    QWidget::setTabOrder(after, cmdAnalysis);
    QWidget::setTabOrder(cmdAnalysis, cmdReasons);
    // The enabled state is settled once, when the buttons are created.
    cmdAnalysis->setEnabled(granted(u"P"_s));
    cmdReasons->setEnabled(granted(u"E"_s));

    QObject::connect(cmdAnalysis, &QPushButton::clicked, browse, [browse] {
        try {
            ModuleContext &context = moduleContext();
            // The window is built on the stack for each click, so it is destroyed when the handler
            // returns.
            frmLossAnalysis window(connection(), context.intCompanyID, context.intShopID, context.intUserID,
                                   context.dtProcessDate.date(), browse);
            showModal(&window, browse);
        } catch (const ModuleError &e) {
            fnReportError(u"FrmMaster"_s, u"cmdAnalysis_Click"_s, e);
        }
    });
    QObject::connect(cmdReasons, &QPushButton::clicked, browse, [browse] {
        try {
            ModuleContext &context = moduleContext();
            frmDamageReasons window(connection(), context.intCompanyID, browse);
            showModal(&window, browse);
        } catch (const ModuleError &e) {
            fnReportError(u"FrmMaster"_s, u"cmdReasons_Click"_s, e);
        }
    });
}

} // namespace dmgclr
