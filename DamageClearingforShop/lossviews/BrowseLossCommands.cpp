#include "lossviews/BrowseLossCommands.h"

#include "lossviews/frmDamageReasons.h"
#include "lossviews/frmLossAnalysis.h"
#include "module/basShopClearing.h"
#include "platform/ModalWindows.h"
#include "services/ModuleContext.h"
#include "services/ReportError.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace dmgclr {

namespace {

std::shared_ptr<Connection> connection()
{
    ModuleContext &context = moduleContext();
    return context.adocon ? context.adocon : makeUnopenedConnection();
}

bool granted(const QString &right)
{
    QString letter = right;
    return fnUSerRights(letter);
}

} // namespace

void addLossCommands(QDialog *browse, QPushButton *after)
{
    // The row that holds the button, searched from the window's layout down.
    std::function<QBoxLayout *(QLayout *)> find = [&](QLayout *layout) -> QBoxLayout * {
        if (!layout)
            return nullptr;
        if (layout->indexOf(after) >= 0)
            return qobject_cast<QBoxLayout *>(layout);
        for (int i = 0; i < layout->count(); ++i) {
            if (QBoxLayout *found = find(layout->itemAt(i)->layout()))
                return found;
        }
        return nullptr;
    };
    QBoxLayout *buttons = find(browse->layout());

    auto *cmdAnalysis = new QPushButton(u"Loss &Analysis"_s, browse);
    cmdAnalysis->setObjectName(u"cmdAnalysis"_s);
    auto *cmdReasons = new QPushButton(u"Reas&ons"_s, browse);
    cmdReasons->setObjectName(u"cmdReasons"_s);
    for (QPushButton *b : {cmdAnalysis, cmdReasons}) {
        b->setAutoDefault(false);
        // They take their room from the row's free space: the window keeps its size.
        b->setSizePolicy(QSizePolicy::Ignored, b->sizePolicy().verticalPolicy());
        if (buttons)
            buttons->addWidget(b);
    }
    QWidget::setTabOrder(after, cmdAnalysis);
    QWidget::setTabOrder(cmdAnalysis, cmdReasons);
    cmdAnalysis->setEnabled(granted(u"P"_s));
    cmdReasons->setEnabled(granted(u"E"_s));

    QObject::connect(cmdAnalysis, &QPushButton::clicked, browse, [browse] {
        try {
            ModuleContext &context = moduleContext();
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
