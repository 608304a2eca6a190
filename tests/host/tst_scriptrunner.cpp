// The acceptance-script runner: checks that fail, nested modal windows, unanswered message
// boxes and bad lines, on a small window of the test's own.

#include "scriptrunner/ScriptRunner.h"

#include "entry/clsShopClearing.h"
#include "base/MsgBox.h"
#include "database/sqlite/SqliteConnection.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace dmgclr;
using namespace dmgclr::host;

namespace {

// Outer window: btnOpen opens the inner window modally and, once it has closed, shows what
// was typed there in lblResult; btnAsk asks a question through a message box.
void openTestWindows(clsShopClearing &)
{
    QDialog outer;
    outer.setObjectName(QStringLiteral("Outer"));
    outer.setWindowTitle(QStringLiteral("Outer"));
    auto *layout = new QVBoxLayout(&outer);
    auto *open = new QPushButton(QStringLiteral("Open"), &outer);
    open->setObjectName(QStringLiteral("btnOpen"));
    auto *ask = new QPushButton(QStringLiteral("Ask"), &outer);
    ask->setObjectName(QStringLiteral("btnAsk"));
    auto *result = new QLabel(&outer);
    result->setObjectName(QStringLiteral("lblResult"));
    layout->addWidget(open);
    layout->addWidget(ask);
    layout->addWidget(result);

    QObject::connect(open, &QPushButton::clicked, &outer, [&outer, result] {
        QDialog inner(&outer);
        inner.setObjectName(QStringLiteral("Inner"));
        inner.setWindowTitle(QStringLiteral("Inner"));
        auto *innerLayout = new QVBoxLayout(&inner);
        auto *name = new QLineEdit(&inner);
        name->setObjectName(QStringLiteral("txtName"));
        auto *ok = new QPushButton(QStringLiteral("OK"), &inner);
        ok->setObjectName(QStringLiteral("btnOk"));
        innerLayout->addWidget(name);
        innerLayout->addWidget(ok);
        QObject::connect(ok, &QPushButton::clicked, &inner, &QDialog::accept);
        inner.exec();
        // Work done after the inner window has closed: the script must wait for it.
        result->setText(QStringLiteral("typed ") + name->text());
    });
    QObject::connect(ask, &QPushButton::clicked, &outer, [result] {
        const int answer = MsgBox(QStringLiteral("Proceed?"), vbYesNo | vbInformation, QStringLiteral("Test"));
        result->setText(answer == vbYes ? QStringLiteral("yes") : QStringLiteral("no"));
    });
    outer.exec();
}

struct Run {
    int exitCode;
    int passed;
    int failed;
    QStringList failures;
};

Run runScript(const QString &text)
{
    ScriptRunner::Settings settings;
    settings.connection = SqliteConnection::openInMemory();
    settings.openModule = openTestWindows;
    ScriptRunner runner(parseScript(text), settings);
    const int exitCode = runner.run();
    return {exitCode, runner.passed(), runner.failed(), runner.failures()};
}

} // namespace

class TestScriptRunner : public QObject {
    Q_OBJECT
private slots:
    void init() { registerModuleComponents(); }
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty() || !QApplication::activeModalWidget()); }

    void parsesQuotesAndComments()
    {
        const auto lines = parseScript(QStringLiteral("# comment\n\n  Expect text txtA \"two words \\\"q\\\"\"\nbad \"open"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].number, 3);
        QCOMPARE(lines[0].command, QStringLiteral("expect"));
        QCOMPARE(lines[0].args, (QStringList{QStringLiteral("text"), QStringLiteral("txtA"), QStringLiteral("two words \"q\"")}));
        QVERIFY(lines[1].error.contains(QStringLiteral("unterminated")));
    }

    void falseCheckFailsItsLine()
    {
        const Run run = runScript(QStringLiteral("login company=1 shop=1 user=1 date=2026-12-12\n"
                                                 "expect caption \"Outer\"\n"
                                                 "expect caption \"Something else\"\n"));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.passed, 2);
        QCOMPARE(run.failed, 1);
        QVERIFY2(run.failures.value(0).startsWith(QStringLiteral("line 3:")), qPrintable(run.failures.value(0)));
    }

    void passesThroughNestedModalWindow()
    {
        const Run run = runScript(QStringLiteral("login company=1 shop=1 user=1 date=2026-12-12\n"
                                                 "click btnOpen\n"
                                                 "expect caption \"Inner\"\n"
                                                 "type txtName \"abc\"\n"
                                                 "expect text txtName \"abc\"\n"
                                                 "click btnOk\n"
                                                 "expect caption \"Outer\"\n"
                                                 "expect text lblResult \"typed abc\"\n"));
        QVERIFY2(run.failures.isEmpty(), qPrintable(run.failures.join(u'\n')));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.passed, 5);
    }

    void messageBoxesAnsweredFromTheQueue()
    {
        const Run run = runScript(QStringLiteral("login company=1 shop=1 user=1 date=2026-12-12\n"
                                                 "answer Yes\n"
                                                 "click btnAsk\n"
                                                 "expect message \"Proceed?\"\n"
                                                 "expect text lblResult \"yes\"\n"
                                                 "click btnAsk\n"));
        QCOMPARE(run.failed, 1);
        QVERIFY2(run.failures.value(0).contains(QStringLiteral("line 6:"))
                     && run.failures.value(0).contains(QStringLiteral("unanswered message box: \"Proceed?\"")),
                 qPrintable(run.failures.value(0)));
    }

    void badLinesFailAndTheScriptGoesOn()
    {
        const Run run = runScript(QStringLiteral("login company=1 shop=1 user=1 date=2026-12-12\n"
                                                 "frobnicate now\n"
                                                 "click cmdMissing\n"
                                                 "expect cell btnOpen 1 1 \"x\"\n"
                                                 "expect caption \"Outer\"\n"));
        QCOMPARE(run.failed, 3);
        QCOMPARE(run.passed, 2);
        QVERIFY(run.failures.value(0).contains(QStringLiteral("unknown command")));
        QVERIFY(run.failures.value(1).contains(QStringLiteral("no control named cmdMissing")));
        QVERIFY(run.failures.value(2).contains(QStringLiteral("neither a grid nor a list")));
    }
};

QTEST_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
