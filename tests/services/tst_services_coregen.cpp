// clsCoreGen::TextValidateNum over a stand-in text box (an object with the text box's
// properties); the same rule on a real line edit is checked in tst_services_widgets.

#include "services/clsCoreGen.h"

#include "base/ModuleError.h"

#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

class TestCoreGen : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the box's text, cursor, selected text and optional selectionStart, then the
    // key, precision and scale; kept says whether the key survives, since a refused key comes back
    // as 0.
    void textValidateNum_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("selectionStart"); // -1: the box does not say
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("kept");

        // Control keys pass whatever the text.
        QTest::newRow("backspace") << "123.456" << 7 << "" << -1 << 8 << 18 << 3 << true;
        // These control keys pass whatever the text holds, as backspace does even on a full
        // "123.456".
        QTest::newRow("enter") << "" << 0 << "" << -1 << 13 << 18 << 3 << true;
        QTest::newRow("ctrl+v") << "1" << 1 << "" << -1 << 22 << 18 << 3 << true;
        // Only digits and the point.
        QTest::newRow("digit on empty") << "" << 0 << "" << -1 << int('5') << 18 << 3 << true;
        QTest::newRow("letter") << "" << 0 << "" << -1 << int('a') << 18 << 3 << false;
        QTest::newRow("minus") << "5" << 0 << "" << -1 << int('-') << 18 << 3 << false;
        QTest::newRow("plus") << "5" << 1 << "" << -1 << int('+') << 18 << 3 << false;
        QTest::newRow("blank") << "5" << 1 << "" << -1 << int(' ') << 18 << 3 << false;
        QTest::newRow("comma") << "5" << 1 << "" << -1 << int(',') << 18 << 3 << false;
        // 127 is refused like any other key that is neither a digit nor the point.
        QTest::newRow("delete char 127") << "5" << 1 << "" << -1 << 127 << 18 << 3 << false;
        // One point.
        QTest::newRow("first point") << "12" << 2 << "" << -1 << int('.') << 18 << 3 << true;
        QTest::newRow("leading point") << "" << 0 << "" << -1 << int('.') << 18 << 3 << true;
        QTest::newRow("second point") << "1.5" << 3 << "" << -1 << int('.') << 18 << 3 << false;
        QTest::newRow("second point before the first") << "1.5" << 0 << "" << -1 << int('.') << 18 << 3 << false;
        QTest::newRow("point replacing the selected point") << "1.5" << 3 << "1.5" << -1 << int('.') << 18 << 3 << true;
        // Scale 0 allows no decimals, so even a first point is refused.
        QTest::newRow("point with scale 0") << "12" << 2 << "" << -1 << int('.') << 5 << 0 << false;
        // Integer digits: precision - scale.
        QTest::newRow("15th integer digit") << "12345678901234" << 14 << "" << -1 << int('5') << 18 << 3 << true;
        // 18 minus 3 leaves 15 integer digits: "123456789012345" already has 15, so a 16th is
        // refused.
        QTest::newRow("16th integer digit") << "123456789012345" << 15 << "" << -1 << int('6') << 18 << 3 << false;
        // Precision 5 with scale 2 allows three integer digits; a 9 before "123.4" would make
        // four.
        QTest::newRow("integer digit before the point, full") << "123.4" << 0 << "" << -1 << int('9') << 5 << 2 << false;
        // A point at the end leaves "1234." with four integer digits; the next row puts the point
        // at position 2 instead, giving "12.34" within both limits.
        QTest::newRow("point making too many integer digits") << "1234" << 4 << "" << -1 << int('.') << 5 << 2 << false;
        QTest::newRow("point splitting the integer part") << "1234" << 2 << "" << -1 << int('.') << 5 << 2 << true;
        // Decimals: scale.
        QTest::newRow("third decimal") << "1.25" << 4 << "" << -1 << int('0') << 18 << 3 << true;
        QTest::newRow("fourth decimal") << "1.250" << 5 << "" << -1 << int('1') << 18 << 3 << false;
        // A point after the first digit turns "12345" into "1.2345", four decimals against a scale
        // of 3.
        QTest::newRow("point leaving four decimals") << "12345" << 1 << "" << -1 << int('.') << 18 << 3 << false;
        // A digit inserted before the point counts only against the integer limit, and "17.250"
        // stays within it.
        QTest::newRow("integer digit with full decimals") << "1.250" << 1 << "" << -1 << int('7') << 18 << 3 << true;
        // The key replaces the selection.
        QTest::newRow("digit replacing all") << "123.456" << 7 << "123.456" << -1 << int('9') << 18 << 3 << true;
        // The key is judged after it replaces the selection: "1.250" with its last "0" selected
        // becomes "1.259".
        QTest::newRow("decimal replacing a selected decimal") << "1.250" << 5 << "0" << -1 << int('9') << 18 << 3 << true;
        QTest::newRow("digit replacing an integer digit, full") << "123" << 3 << "3" << -1 << int('9') << 5 << 2 << true;
        // At cursor 0 the selected "12" can only follow the cursor, so the text becomes "93.4".
        QTest::newRow("selection after the cursor") << "123.4" << 0 << "12" << -1 << int('9') << 5 << 2 << true;
        // "11|11" with "11" selected: which half is replaced decides.
        QTest::newRow("ambiguous selection, taken before the cursor") << "1111" << 2 << "11" << -1 << int('.') << 3 << 1 << false;
        // With precision 3 and scale 1, replacing the "11" before the cursor gives ".11", two
        // decimals, refused; replacing the one after gives "11.", accepted; without selectionStart
        // the filter takes the first reading.
        QTest::newRow("box says the selection starts at the cursor") << "1111" << 2 << "11" << 2 << int('.') << 3 << 1 << true;
        QTest::newRow("box says the selection ends at the cursor") << "1111" << 2 << "11" << 0 << int('.') << 3 << 1 << false;
    }
    void textValidateNum()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(QString, selected);
        QFETCH(int, selectionStart);
        QFETCH(int, key);
        QFETCH(int, precision);
        QFETCH(int, scale);
        QFETCH(bool, kept);

        // A plain QObject with dynamic properties under the box's property names is enough for the
        // filter to read.
        QObject box;
        box.setProperty("text", text);
        box.setProperty("cursorPosition", cursor);
        box.setProperty("selectedText", selected);
        if (selectionStart >= 0)
            box.setProperty("selectionStart", selectionStart);

        clsCoreGen gen;
        // keyAscii is passed by reference and is the only thing the filter may change.
        int keyAscii = key;
        gen.TextValidateNum(&box, keyAscii, precision, scale);
        QCOMPARE(keyAscii, kept ? key : 0);
        QCOMPARE(box.property("text").toString(), text); // the filter never edits the box
    }

    void textValidateNumWithoutBox()
    {
        clsCoreGen gen;
        int key = '1';
        try {
            // A null box raises ObjectNotSet instead of being read.
            gen.TextValidateNum(nullptr, key, 18, 3);
            QFAIL("no error raised");
        } catch (const ModuleError &e) {
            QCOMPARE(e.number(), ErrorNumber::ObjectNotSet);
        }
    }
};

QTEST_GUILESS_MAIN(TestCoreGen)
#include "tst_services_coregen.moc"
