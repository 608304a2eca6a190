// The loss analysis window: reading, stopping a reading, and its exports.

#include "AnalysisFixture.h"

#include "lossviews/frmLossAnalysis.h"
#include "base/MsgBox.h"
#include "services/ModuleContext.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

// Drives the loss analysis window through its named controls. Each test gets its own fresh
// database, installed as the module's connection.
class TestAnalysisWindows : public QObject {
    Q_OBJECT

    std::shared_ptr<Connection> m_db;

    // Looks a control up by object name and stops the whole run with qFatal when it is missing, so
    // a renamed control fails loudly instead of dereferencing null.
    template <typename T>
    static T *child(QWidget &w, const QString &name)
    {
        T *found = w.findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }

private slots:
    // The connection and caption must be in the module context before any window is built, because
    // the window and its message boxes read them from there.
    void init()
    {
        DMGCLR_FRESH_DATABASE(m_db);
        moduleContext().adocon = m_db;
        moduleContext().strMsgboxCaption = u"Damage Clearing"_s;
    }
    // Drops the module context's share of the connection so that the next init's database replaces
    // it.
    void cleanup()
    {
        moduleContext().adocon.reset();
    }

    void readsStopsAndExports()
    {
        AnalysisFixture f(m_db);
        f.quarter();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        moduleContext().applicationFolder = dir.path();
        // Three scripted OK answers; the test later expects exactly three boxes to have been
        // shown.
        ScriptedMessageBoxes boxes{vbOK, vbOK, vbOK};
        MessageBoxHandlerScope scope(boxes);

        // The window takes 31 March 2026 as its process date, and dtpTo starts on that date.
        frmLossAnalysis w(m_db, 1, 1, 1, QDate(2026, 3, 31));
        child<QDateEdit>(w, u"dtpFrom"_s)->setDate(QDate(2026, 1, 1));
        QCOMPARE(child<QDateEdit>(w, u"dtpTo"_s)->date(), QDate(2026, 3, 31));
        QComboBox *group = child<QComboBox>(w, u"cboGroupBy"_s);
        group->setCurrentIndex(group->findText(u"Shop"_s));
        child<QRadioButton>(w, u"optAllShops"_s)->setChecked(true);
        QPushButton *show = child<QPushButton>(w, u"cmdShow"_s);
        show->click();
        QVERIFY(w.result().complete);
        QCOMPARE(w.result().totalClearings, 4);
        QTableWidget *table = child<QTableWidget>(w, u"flexAnalysis"_s);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), u"Shop"_s);
        QCOMPARE(child<QLabel>(w, u"lblTotals"_s)->text(),
                 u"Total: quantity 12.000, value 83.90, 4 clearing(s) in force; 1 cancelled clearing(s) left out"_s);
        // Sorting by value puts the smallest first: the numbers, not their text, decide.
        table->sortItems(2, Qt::AscendingOrder);
        QCOMPARE(table->item(0, 0)->text(), u"Deira"_s);

        // Stop pressed while reading: the reading ends, what was shown stays.
        group->setCurrentIndex(group->findText(u"Month"_s));
        QPushButton *stop = child<QPushButton>(w, u"cmdStop"_s);
        bool stopWasEnabled = false;
        // The zero-delay timer fires inside the event processing that the reading does during
        // show->click. It records that only Stop is enabled mid-reading, then presses Stop.
        QTimer::singleShot(0, &w, [&] {
            stopWasEnabled = stop->isEnabled() && !show->isEnabled();
            stop->click();
        });
        show->click();
        QVERIFY(stopWasEnabled);
        QVERIFY(show->isEnabled());
        QVERIFY(!stop->isEnabled());
        // A stopped reading keeps the earlier Shop grouping: same header, same three rows.
        QCOMPARE(table->horizontalHeaderItem(0)->text(), u"Shop"_s);
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(child<QLabel>(w, u"lblTotals"_s)->text().contains(u"reading stopped"_s));

        // The exports, under the name given, in the application folder.
        child<QLineEdit>(w, u"txtExportFile"_s)->setText(u"quarter"_s);
        // exportPath joins the txtExportFile name and the extension inside applicationFolder,
        // which is the temporary directory.
        QVERIFY(w.saveCsv(w.exportPath(u"csv"_s)));
        QFile csv(dir.filePath(u"quarter.csv"_s));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF" "Shop,Quantity,Value,Clearings\r\n"));
        // A name holding a comma and quotes is wrapped in quotes, with inner quotes doubled.
        QVERIFY(bytes.contains("\"Karama, \"\"Main\"\"\",3.000,30.00,1\r\n"));
        QVERIFY(w.savePng(w.exportPath(u"png"_s)));
        QVERIFY(!QImage(dir.filePath(u"quarter.png"_s)).isNull());
        // A file that cannot be written is said, not passed over.
        QVERIFY(!w.saveCsv(dir.filePath(u"no-such-folder/x.csv"_s)));
        QCOMPARE(boxes.shown().size(), 3);
        QVERIFY(boxes.lastText().startsWith(u"The CSV file "_s));
    }
};

QTEST_MAIN(TestAnalysisWindows)
#include "tst_analysis_windows.moc"
