/*
 * Tests for MsgBox, whose style argument combines a button set, an icon and a default-button flag,
 * and for the handlers it reports to. A MessageBoxHandlerScope installs a handler for its lifetime
 * and then restores the handler that was there before. ScriptedMessageBoxes answers from a queue
 * of preset answers or from a responder function, and otherwise with the style's default button.
 * It records each box shown, and it also lists boxes that fell back to the default and answers
 * that fit none of a box's buttons. With no handler at all, MsgBox stores the box in a global
 * list, logs a warning and returns the default answer.
 */
#include "base/MsgBox.h"

#include <QTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    void defaultAnswer_data();
    void defaultAnswer();
    void scriptedQueueAndRecord();
    void scriptedUnansweredAndMismatched();
    void scopesNestAndRestore();
    void withoutHandlerRecordsAndAnswersDefault();
};

void TestMsgBox::defaultAnswer_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("answer");
    // The default is the first button of the set unless vbDefaultButton2 or vbDefaultButton3 picks
    // the second or third; an OK-only box answers vbOK.
    QTest::newRow("ok only, information") << (vbOKOnly | vbInformation) << vbOK;
    QTest::newRow("yes/no") << (vbYesNo | vbInformation) << vbYes;
    QTest::newRow("yes/no, no by default") << (vbYesNo | vbCritical | vbDefaultButton2) << vbNo;
    QTest::newRow("yes/no/cancel, third") << (vbYesNoCancel | vbDefaultButton3) << vbCancel;
    QTest::newRow("ok/cancel, second") << (vbOKCancel | vbDefaultButton2) << vbCancel;
    // A third-button flag on a two-button set falls back to the first button.
    QTest::newRow("third of two buttons is the first") << (vbYesNo | vbDefaultButton3) << vbYes;
    QTest::newRow("retry/cancel") << vbRetryCancel << vbRetry;
}

void TestMsgBox::defaultAnswer()
{
    QFETCH(int, style);
    QFETCH(int, answer);
    // msgBoxDefaultAnswer works from the style alone, and MsgBox through an empty scripted handler
    // must agree with it.
    QCOMPARE(msgBoxDefaultAnswer(style), answer);
    ScriptedMessageBoxes boxes;  // empty queue: the default button answers
    MessageBoxHandlerScope scope(boxes);
    QCOMPARE(MsgBox(u"?"_s, style, u"Caption"_s), answer);
}

void TestMsgBox::scriptedQueueAndRecord()
{
    // Answers from the constructor and from enqueue share one queue and are used in order: vbNo
    // for the first box, then vbYes.
    ScriptedMessageBoxes boxes{vbNo};
    boxes.enqueue(vbYes);
    MessageBoxHandlerScope scope(boxes);
    QCOMPARE(MsgBox(u"Are you sure?"_s, vbYesNo | vbCritical | vbDefaultButton2, u"Shop"_s), vbNo);
    QCOMPARE(MsgBox(u"Save Changes?"_s, vbYesNoCancel | vbInformation, u"Shop"_s), vbYes);
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.shown().first().text, u"Are you sure?"_s);
    // The shown record keeps the full style, including icon and default-button bits.
    QCOMPARE(boxes.shown().first().style, vbYesNo | vbCritical | vbDefaultButton2);
    QCOMPARE(boxes.shown().first().title, u"Shop"_s);
    QCOMPARE(boxes.lastText(), u"Save Changes?"_s);
    QCOMPARE(boxes.last().answer, vbYes);
    // Both answers were used and none is pending, so no box fell back to its default.
    QCOMPARE(boxes.pendingAnswers(), 0);
    QVERIFY(boxes.unanswered().isEmpty());
}

void TestMsgBox::scriptedUnansweredAndMismatched()
{
    ScriptedMessageBoxes boxes{vbYes};
    MessageBoxHandlerScope scope(boxes);
    QCOMPARE(MsgBox(u"Enter Remarks"_s, vbInformation, u"Shop"_s), vbYes);  // OK box given Yes
    // An answer that is not among the box's buttons is still returned, but it is listed in
    // mismatched().
    QCOMPARE(boxes.mismatched().size(), 1);
    // The queue is now empty, so the box gets its default, vbNo, and is listed as unanswered.
    QCOMPARE(MsgBox(u"Delete?"_s, vbYesNo | vbDefaultButton2, u"Shop"_s), vbNo);
    QCOMPARE(boxes.unanswered().size(), 1);
    QCOMPARE(boxes.unanswered().first().text, u"Delete?"_s);
    QCOMPARE(boxes.count(), 2);
    boxes.setResponder([](const ShownMessageBox &box) { return box.text.contains(u"Save"_s) ? vbCancel : vbOK; });
    // Once a responder is set it answers when the queue is empty, so this box does not join
    // unanswered().
    QCOMPARE(MsgBox(u"Save Changes?"_s, vbYesNoCancel, u"Shop"_s), vbCancel);
    QCOMPARE(boxes.unanswered().size(), 1);
}

void TestMsgBox::scopesNestAndRestore()
{
    // No handler is installed before any scope exists.
    QCOMPARE(messageBoxHandler(), nullptr);
    ScriptedMessageBoxes outer;
    {
        MessageBoxHandlerScope outerScope(outer);
        ScriptedMessageBoxes inner{vbCancel};
        {
            MessageBoxHandlerScope innerScope(inner);
            // Only the innermost scope's handler sees the box.
            QCOMPARE(MsgBox(u"inner"_s, vbOKCancel), vbCancel);
        }
        // Leaving the inner scope restores the outer handler, not null.
        QCOMPARE(messageBoxHandler(), &outer);
        MsgBox(u"outer"_s);
        QCOMPARE(inner.count(), 1);
    }
    QCOMPARE(outer.lastText(), u"outer"_s);
    // After the outer scope ends, the handler is null again.
    QCOMPARE(messageBoxHandler(), nullptr);
}

void TestMsgBox::withoutHandlerRecordsAndAnswersDefault()
{
    // The global list is emptied first, so the count below covers this test only.
    clearUnhandledMessageBoxes();
    // The unhandled path must log a warning carrying the box text; ignoreMessage expects it and
    // keeps it out of the test output.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"This entry is already deleted"_s));
    QCOMPARE(MsgBox(u"This entry is already deleted"_s, vbInformation, u"Shop"_s), vbOK);
    QCOMPARE(unhandledMessageBoxes().size(), 1);
    QCOMPARE(unhandledMessageBoxes().first().title, u"Shop"_s);
}

QTEST_GUILESS_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
