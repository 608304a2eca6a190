// The script command "popup NAME \"entry\"": the chosen entry runs; a missing or disabled
// entry, or a control that shows no menu, fails its line and the script goes on.

#include "scriptrunner/ScriptRunner.h"

#include "entry/clsShopClearing.h"
#include "widgets/PopupMenu.h"
#include "database/sqlite/SqliteConnection.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

using namespace dmgclr;
using namespace dmgclr::host;

namespace {

// A window whose frame fraMenu pops up a menu on the right button: "&Go" writes "go" into
// lblResult, "&Off" is disabled. lblResult shows no menu.
class MenuWindow : public QDialog {
public:
    MenuWindow()
    {
        setObjectName(QStringLiteral("MenuWindow"));
        auto *layout = new QVBoxLayout(this);
        m_frame = new QFrame(this);
        m_frame->setObjectName(QStringLiteral("fraMenu"));
        m_frame->setMinimumSize(100, 40);
        m_result = new QLabel(this);
        m_result->setObjectName(QStringLiteral("lblResult"));
        layout->addWidget(m_frame);
        layout->addWidget(m_result);
        m_menu = new QMenu(this);
        QAction *go = m_menu->addAction(QStringLiteral("&Go"));
        m_menu->addSeparator();
        m_menu->addAction(QStringLiteral("&Off"))->setEnabled(false);
        connect(go, &QAction::triggered, this, [this] { m_result->setText(m_result->text() + QStringLiteral("go")); });
        m_frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_frame && event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            popupMenu(m_menu, static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    QFrame *m_frame;
    QLabel *m_result;
    QMenu *m_menu;
};

} // namespace

class TestScriptRunnerPopup : public QObject {
    Q_OBJECT
private slots:
    void init() { registerModuleComponents(); }

    void popupChoosesEnabledEntriesOnly()
    {
        ScriptRunner::Settings settings;
        settings.connection = SqliteConnection::openInMemory();
        settings.openModule = [](clsShopClearing &) {
            MenuWindow window;
            window.exec();
        };
        ScriptRunner runner(parseScript(QStringLiteral("login company=1 shop=1 user=1 date=2026-12-12\n"
                                                       "popup fraMenu \"&Go\"\n"
                                                       "expect text lblResult \"go\"\n"
                                                       "popup fraMenu \"&Off\"\n"
                                                       "popup fraMenu \"&Nope\"\n"
                                                       "popup lblResult \"&Go\"\n"
                                                       "popup fraMenu \"&Go\"\n"
                                                       "expect text lblResult \"gogo\"\n")),
                            settings);
        QCOMPARE(runner.run(), 1);
        QCOMPARE(runner.passed(), 5);
        QCOMPARE(runner.failed(), 3);
        const QStringList failures = runner.failures();
        QVERIFY2(failures.value(0).startsWith(QStringLiteral("line 4:")) && failures.value(0).contains(QStringLiteral("disabled")),
                 qPrintable(failures.value(0)));
        QVERIFY2(failures.value(1).startsWith(QStringLiteral("line 5:")) && failures.value(1).contains(QStringLiteral("no entry")),
                 qPrintable(failures.value(1)));
        QVERIFY2(failures.value(2).startsWith(QStringLiteral("line 6:")) && failures.value(2).contains(QStringLiteral("no pop-up menu")),
                 qPrintable(failures.value(2)));
    }
};

QTEST_MAIN(TestScriptRunnerPopup)
#include "tst_scriptrunner_popup.moc"
