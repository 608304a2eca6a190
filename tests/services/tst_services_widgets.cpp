// The service components on real controls: the key filter on a line edit, the suite palette
// and the audit kit's record of a window's input values.

#include "services/clsAuditKit.h"
#include "services/clsCoreGen.h"
#include "services/clsThemeKit.h"

#include <QtTest>
#include <QtWidgets>

#include <functional>

using namespace dmgclr;
using namespace Qt::StringLiterals;

using Mutation = std::function<void(QWidget &)>;
// Registers the std::function type so it can be stored in a QTest data column.
Q_DECLARE_METATYPE(Mutation)

namespace {

// A window like the module's dialogs: fields in a frame, a remarks box, a combo, options.
std::unique_ptr<QWidget> makeWindow()
{
    // Every control is parented to the window or its frame, so the window owns them all. The audit
    // record refers to each control by its object name.
    auto window = std::make_unique<QWidget>();
    window->setObjectName(u"frmTest"_s);
    auto *frame = new QGroupBox(window.get());
    frame->setObjectName(u"fraBills"_s);
    auto *qty = new QLineEdit(u"5.000"_s, frame);
    qty->setObjectName(u"txtWriteOffQty"_s);
    auto *name = new QLineEdit(u"Apple"_s, frame);
    name->setObjectName(u"txtItemName"_s);
    // Disabled controls still count as input: the "disabled line edit" row expects a change.
    name->setEnabled(false);
    auto *remarks = new QTextEdit(window.get());
    remarks->setObjectName(u"txtRemarks"_s);
    remarks->setPlainText(u"first"_s);
    auto *notes = new QPlainTextEdit(window.get());
    notes->setObjectName(u"txtNotes"_s);
    auto *combo = new QComboBox(window.get());
    combo->setObjectName(u"cboColNames"_s);
    combo->addItems({u"One"_s, u"Two"_s});
    auto *editable = new QComboBox(window.get());
    editable->setObjectName(u"cboSearch"_s);
    editable->setEditable(true);
    editable->addItems({u"Alpha"_s, u"Beta"_s});
    auto *ascend = new QRadioButton(u"Ascending"_s, window.get());
    ascend->setObjectName(u"optAscend"_s);
    ascend->setChecked(true);
    auto *check = new QCheckBox(window.get());
    check->setObjectName(u"chkCancelled"_s);
    auto *spin = new QSpinBox(window.get());
    spin->setObjectName(u"spnCopies"_s);
    auto *ok = new QPushButton(u"&Ok"_s, window.get());
    ok->setObjectName(u"cmdOk"_s);
    // The label and the push button are not inputs, so changing their text must not count as a
    // change.
    auto *label = new QLabel(u"SlNo :"_s, window.get());
    label->setObjectName(u"lblSlNo"_s);
    return window;
}

// Looks up a control by object name through all descendants, including those inside the frame.
// Q_ASSERT only checks in debug builds; in a release build a wrong name gives a null pointer.
template <class T>
T *child(QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

} // namespace

class TestServicesOnWidgets : public QObject {
    Q_OBJECT
private slots:
    void textValidateNumOnLineEdit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");    // -1: select all
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("kept");
        // The rows fit the limits 18 and 3 passed below. At most 3 decimals, 15 digits before the
        // point (18 − 3), and one point. A key that replaces the whole selected text is judged
        // against an empty box, so '.' and '7' are accepted there.
        QTest::newRow("digit at the end") << "12.5" << 4 << int('0') << true;
        QTest::newRow("fourth decimal") << "12.500" << 6 << int('1') << false;
        QTest::newRow("second point") << "12.5" << 4 << int('.') << false;
        QTest::newRow("point over the selected whole text") << "12.500" << -1 << int('.') << true;
        QTest::newRow("digit over the selected whole text") << "123456789012345.000" << -1 << int('7') << true;
        QTest::newRow("16th integer digit") << "123456789012345" << 15 << int('1') << false;
        QTest::newRow("letter") << "" << 0 << int('x') << false;
    }
    void textValidateNumOnLineEdit()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, key);
        QFETCH(bool, kept);

        QLineEdit box(text);
        if (cursor < 0)
            box.selectAll();
        else
            box.setCursorPosition(cursor);
        clsCoreGen gen;
        int keyAscii = key;
        gen.TextValidateNum(&box, keyAscii, 18, 3);
        // A rejected key comes back as 0; an accepted key comes back unchanged.
        QCOMPARE(keyAscii, kept ? key : 0);
    }

    void applyformcolor()
    {
        auto window = makeWindow();
        auto *remarks = child<QTextEdit>(*window, "txtRemarks");
        // The remarks box gets its own Base colour before the theme is applied, to check that the
        // theme keeps it.
        QPalette own = remarks->palette();
        const QColor remarksColour(0xFF, 0xFF, 0xC0);
        own.setColor(QPalette::Base, remarksColour);
        remarks->setPalette(own);

        clsThemeKit theme;
        // Applyformcolor changes the window and its children in place.
        theme.Applyformcolor(window.get());

        const QPalette suite = clsThemeKit::suitePalette();
        QCOMPARE(window->palette().color(QPalette::Window), suite.color(QPalette::Window));
        QCOMPARE(window->palette().color(QPalette::WindowText), suite.color(QPalette::WindowText));
        auto *qty = child<QLineEdit>(*window, "txtWriteOffQty");
        QCOMPARE(qty->palette().color(QPalette::Base), suite.color(QPalette::Base));
        QCOMPARE(qty->palette().color(QPalette::Text), suite.color(QPalette::Text));
        // The remarks box keeps the background it chose and takes the rest of the scheme.
        QCOMPARE(remarks->palette().color(QPalette::Base), remarksColour);
        QCOMPARE(remarks->palette().color(QPalette::Text), suite.color(QPalette::Text));
        // Light surfaces, dark text.
        QVERIFY(suite.color(QPalette::Window).lightness() > 200);
        QVERIFY(suite.color(QPalette::Text).lightness() < 60);
    }

    void suitePaletteLegible_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light system scheme") << false;
        QTest::newRow("dark system scheme") << true;
    }

    // Every text of the suite's palette reads at 4.5:1 or better on its background (the
    // display-only boxes' grey text read at 3.9:1), a dark system scheme is followed, and a
    // selection without the focus differs from one with it.
    void suitePaletteLegible()
    {
        QFETCH(bool, dark);
        // The application palette is saved and restored right after suitePalette() is computed.
        // This way the dark scheme only affects this call and not later tests.
        const QPalette saved = QGuiApplication::palette();
        if (dark) {
            QPalette night(QColor(0x35, 0x35, 0x35), QColor(0x2A, 0x2A, 0x2A));
            night.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
            night.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
            night.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
            night.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
            night.setColor(QPalette::Disabled, QPalette::Text, QColor(0x55, 0x55, 0x55));
            night.setColor(QPalette::PlaceholderText, QColor(0x66, 0x66, 0x66));
            night.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
            QApplication::setPalette(night);
        }
        const QPalette suite = clsThemeKit::suitePalette();
        QApplication::setPalette(saved);

        // The contrast ratio of the relative luminances of the two colours, using sRGB
        // linearisation. Black on white gives (1 + 0.05) / (0 + 0.05) = 21, and the same colour on
        // itself gives 1.
        auto ratio = [](const QColor &a, const QColor &b) {
            auto lum = [](const QColor &c) {
                auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
                return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
            };
            const double x = lum(a), y = lum(b);
            return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
        };
        // The suite's window is dark exactly when the system scheme is dark.
        QCOMPARE(suite.color(QPalette::Window).lightness() < 128, dark);
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::Text, QPalette::Base}, {QPalette::WindowText, QPalette::Window},
            {QPalette::ButtonText, QPalette::Button}, {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::PlaceholderText, QPalette::Base}, {QPalette::Text, QPalette::Window},
        };
        // Six role pairs in three colour groups give 18 checks. The failure message names the
        // group, the roles and the ratio found.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            for (const auto &[text, background] : pairs) {
                const double r = ratio(suite.color(group, text), suite.color(group, background));
                QVERIFY2(r >= 4.5, qPrintable(QStringLiteral("group %1, roles %2 on %3: %4:1")
                                                  .arg(int(group)).arg(int(text)).arg(int(background)).arg(r)));
            }
        QVERIFY(suite.color(QPalette::Inactive, QPalette::Highlight) != suite.color(QPalette::Active, QPalette::Highlight));
    }

    void applyformcolorWithoutWindow()
    {
        clsThemeKit theme;
        // A null window raises ModuleError and is not ignored.
        QVERIFY_THROWS_EXCEPTION(ModuleError, theme.Applyformcolor(nullptr));
    }

    void dataChanged_data()
    {
        QTest::addColumn<Mutation>("change");
        QTest::addColumn<bool>("changed");
        // Each row applies one Mutation after the record is taken and states whether DataChanged
        // should then report a change.
        QTest::newRow("nothing") << Mutation([](QWidget &) {}) << false;
        QTest::newRow("line edit in a frame") << Mutation([](QWidget &w) {
            child<QLineEdit>(w, "txtWriteOffQty")->setText(u"4"_s);
        }) << true;
        QTest::newRow("disabled line edit") << Mutation([](QWidget &w) {
            child<QLineEdit>(w, "txtItemName")->setText(u"Pear"_s);
        }) << true;
        QTest::newRow("text edit") << Mutation([](QWidget &w) {
            child<QTextEdit>(w, "txtRemarks")->setPlainText(u"second"_s);
        }) << true;
        QTest::newRow("plain text edit") << Mutation([](QWidget &w) {
            child<QPlainTextEdit>(w, "txtNotes")->setPlainText(u"x"_s);
        }) << true;
        QTest::newRow("combo index") << Mutation([](QWidget &w) {
            child<QComboBox>(w, "cboColNames")->setCurrentIndex(1);
        }) << true;
        QTest::newRow("editable combo text") << Mutation([](QWidget &w) {
            child<QComboBox>(w, "cboSearch")->setEditText(u"Gamma"_s);
        }) << true;
        QTest::newRow("option button") << Mutation([](QWidget &w) {
            child<QRadioButton>(w, "optAscend")->setChecked(false);
        }) << true;
        QTest::newRow("check box") << Mutation([](QWidget &w) {
            child<QCheckBox>(w, "chkCancelled")->setChecked(true);
        }) << true;
        QTest::newRow("spin box") << Mutation([](QWidget &w) { child<QSpinBox>(w, "spnCopies")->setValue(3); })
                                  << true;
        // Changing the text and setting it back reads as unchanged, because current values are
        // compared with the recorded ones.
        QTest::newRow("changed and changed back") << Mutation([](QWidget &w) {
            auto *qty = child<QLineEdit>(w, "txtWriteOffQty");
            qty->setText(u"1"_s);
            qty->setText(u"5.000"_s);
        }) << false;
        QTest::newRow("label is no input") << Mutation([](QWidget &w) {
            child<QLabel>(w, "lblSlNo")->setText(u"x"_s);
        }) << false;
        QTest::newRow("button caption is no input") << Mutation([](QWidget &w) {
            child<QPushButton>(w, "cmdOk")->setText(u"x"_s);
        }) << false;
    }
    void dataChanged()
    {
        QFETCH(Mutation, change);
        QFETCH(bool, changed);

        auto window = makeWindow();
        clsAuditKit audit;
        // SaveInToTag records the current input values, and DataChanged compares the controls
        // against that record.
        audit.SaveInToTag(window.get());
        QVERIFY(!audit.DataChanged(window.get()));
        change(*window);
        QCOMPARE(audit.DataChanged(window.get()), changed);

        // A new record resets the comparison.
        audit.SaveInToTag(window.get());
        QVERIFY(!audit.DataChanged(window.get()));
    }

    void dataChangedWithoutRecord()
    {
        auto window = makeWindow();
        child<QLineEdit>(*window, "txtWriteOffQty")->setText(u"9"_s);
        clsAuditKit audit;
        // With no record taken, DataChanged reports false even after an edit.
        QVERIFY(!audit.DataChanged(window.get()));
    }

    void recordIsKeptOnTheWindow()
    {
        // Another audit kit instance (the dialog's own) sees what the first recorded.
        auto window = makeWindow();
        clsAuditKit first;
        first.SaveInToTag(window.get());
        child<QLineEdit>(*window, "txtWriteOffQty")->setText(u"2"_s);
        clsAuditKit second;
        QVERIFY(second.DataChanged(window.get()));
        // The record lives on the window as a QVariantMap property, keyed by object name. That is
        // why a second audit kit instance can read what the first one stored.
        const QVariantMap recorded = window->property(clsAuditKit::SnapshotProperty).toMap();
        QCOMPARE(recorded.value(u"txtWriteOffQty"_s).toString(), u"5.000"_s);
        QVERIFY(!recorded.contains(u"lblSlNo"_s));
        QVERIFY(!recorded.contains(u"cmdOk"_s));
    }
};

QTEST_MAIN(TestServicesOnWidgets)
#include "tst_services_widgets.moc"
