// Enter-as-Tab and the required-field check on real controls.

#include "inputs/InputHelpers.h"
#include "base/ModuleError.h"
#include "base/MsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// Passed to fnCheckRequired as the caption; the rows that fail the check expect it back as the
// title of the message box.
const QString Caption = u"Damage Clearing"_s;

// Makes a control of one kind, filled in one way, inside the window.
using ControlMaker = std::function<QWidget *(QWidget *window)>;

// The edit is parented to the window, so the window deletes it with everything else; the text is
// set exactly as given, blanks and tabs included, so the rows can test input that is only
// whitespace.
QWidget *lineEdit(QWidget *window, const QString &text)
{
    auto *edit = new QLineEdit(window);
    edit->setText(text);
    return edit;
}

// Entry 0 is a placeholder, and index -1 leaves no entry current; the data rows expect both -1 and
// 0 to count as not filled and only index 1 to count as filled.
QWidget *comboBox(QWidget *window, int index)
{
    auto *combo = new QComboBox(window);
    combo->addItems({u"(choose)"_s, u"Ahmed"_s, u"Sara"_s});
    combo->setCurrentIndex(index);
    return combo;
}

} // namespace

// Registers the std::function type so that QTest::addColumn and QFETCH can carry a maker through
// the data rows.
Q_DECLARE_METATYPE(ControlMaker)

class TestModuleInputHelpers : public QObject {
    Q_OBJECT
private slots:
    void checkRequired_data();
    void checkRequired();
    void checkRequiredOnHiddenControlRaises();
    void enterMovesToNextField();
};

// Each row pairs a control maker with the answer fnCheckRequired should give; text of spaces, tabs
// or line breaks only counts as empty, and a kind of control the check does not handle, here a
// QCheckBox, is expected to pass.
void TestModuleInputHelpers::checkRequired_data()
{
    QTest::addColumn<ControlMaker>("make");
    QTest::addColumn<bool>("filled");

    QTest::newRow("text box with blanks") << ControlMaker([](QWidget *w) { return lineEdit(w, u"   "_s); }) << false;
    QTest::newRow("empty text box") << ControlMaker([](QWidget *w) { return lineEdit(w, QString()); }) << false;
    QTest::newRow("text box with a tab") << ControlMaker([](QWidget *w) { return lineEdit(w, u"\t "_s); }) << false;
    QTest::newRow("text box with text") << ControlMaker([](QWidget *w) { return lineEdit(w, u" Damaged in transit "_s); })
                                        << true;
    QTest::newRow("multi-line box with blanks") << ControlMaker([](QWidget *w) {
        return static_cast<QWidget *>(new QPlainTextEdit(u" \n "_s, w));
    }) << false;
    QTest::newRow("multi-line box with text") << ControlMaker([](QWidget *w) {
        return static_cast<QWidget *>(new QPlainTextEdit(u"Broken"_s, w));
    }) << true;
    QTest::newRow("combo box, nothing chosen") << ControlMaker([](QWidget *w) { return comboBox(w, -1); }) << false;
    QTest::newRow("combo box, first entry") << ControlMaker([](QWidget *w) { return comboBox(w, 0); }) << false;
    QTest::newRow("combo box, second entry") << ControlMaker([](QWidget *w) { return comboBox(w, 1); }) << true;
    QTest::newRow("other control") << ControlMaker([](QWidget *w) { return static_cast<QWidget *>(new QCheckBox(w)); })
                                   << true;
}

void TestModuleInputHelpers::checkRequired()
{
    QFETCH(ControlMaker, make);
    QFETCH(bool, filled);

    // The window lives on the stack and owns every control, so each data row starts and ends with
    // its own set of widgets.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    layout->addWidget(first);
    QWidget *control = make(&window);
    layout->addWidget(control);
    window.show();
    window.activateWindow();
    // Focus checks only hold once the window is active, so the test waits for that before it sets
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus starts on a different field so the test can tell whether the check moved it onto the
    // control.
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());

    // The test reads the raised message boxes back from boxes, so the handler scope must be in
    // place before fnCheckRequired runs.
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    // An empty control is expected to give one information box carrying the prompt and the caption
    // and to move focus onto the control; a filled one gives no box and leaves focus where it was.
    QCOMPARE(fnCheckRequired(control, u"Enter Remarks"_s, Caption), filled);
    if (filled) {
        QCOMPARE(boxes.count(), 0);
        QVERIFY(first->hasFocus());
    } else {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, u"Enter Remarks"_s);
        QCOMPARE(boxes.last().style, vbOKOnly | vbInformation);
        QCOMPARE(boxes.last().title, Caption);
        // QTRY_VERIFY polls through the event loop, because the focus change may only arrive after
        // queued events run.
        QTRY_VERIFY(control->hasFocus());
    }
}

void TestModuleInputHelpers::checkRequiredOnHiddenControlRaises()
{
    // The window is shown but the edit is hidden, so it cannot take focus; the test expects the
    // prompt box to be shown first and then a ModuleError numbered InvalidProcedureCall.
    QWidget window;
    auto *edit = new QLineEdit(&window);
    window.show();
    edit->hide();
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    // Stays 0 when nothing is thrown, so the comparison fails instead of passing by chance.
    qint32 number = 0;
    try {
        fnCheckRequired(edit, u"Enter Clearing done by"_s, Caption);
    } catch (const ModuleError &e) {
        number = e.number();
    }
    QCOMPARE(number, ErrorNumber::InvalidProcedureCall);
    QCOMPARE(boxes.lastText(), u"Enter Clearing done by"_s);

    number = 0;
    try {
        // A null control is expected to raise ObjectNotSet; no message box is checked for this
        // call.
        fnCheckRequired(nullptr, u"Enter Remarks"_s, Caption);
    } catch (const ModuleError &e) {
        number = e.number();
    }
    QCOMPARE(number, ErrorNumber::ObjectNotSet);
}

// The three edits are added in layout order, so the Tab chain runs from doneBy to remarks to last.
void TestModuleInputHelpers::enterMovesToNextField()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *doneBy = new QLineEdit(&window);
    auto *remarks = new QLineEdit(&window);
    auto *last = new QLineEdit(&window);
    layout->addWidget(doneBy);
    layout->addWidget(remarks);
    layout->addWidget(last);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    doneBy->setFocus();
    QTRY_VERIFY(doneBy->hasFocus());

    // Another key: nothing is sent.
    qint16 key = 65;
    // EnterAsTab takes the key by reference; the test checks that it is left unchanged for a key
    // other than Enter and for Enter alike.
    EnterAsTab(key);
    QCOMPARE(key, qint16(65));
    QCoreApplication::processEvents();
    // A key other than Enter neither moves focus nor types anything into the field.
    QVERIFY(doneBy->hasFocus());
    QCOMPARE(doneBy->text(), QString());

    // Enter: the Tab lands after the event returns and moves on by one field.
    key = 13;
    EnterAsTab(key);
    QCOMPARE(key, qint16(13));
    // The Tab is delivered through the event queue rather than during the call, so the test waits
    // for focus to arrive on remarks.
    QTRY_VERIFY(remarks->hasFocus());
    // A further pass over the events checks that only one Tab was queued: focus must stay on
    // remarks and not go on to last.
    QCoreApplication::processEvents();
    QVERIFY(remarks->hasFocus());

    key = 13;
    // A second Enter from remarks reaches last, confirming one field per call.
    EnterAsTab(key);
    QTRY_VERIFY(last->hasFocus());
}

// QTEST_MAIN creates a full application object, which the real widgets and focus handling in these
// tests require.
QTEST_MAIN(TestModuleInputHelpers)
#include "tst_module_inputhelpers.moc"
