/*
 * Builds the Loss Analysis dialog, reads the analysis when Show is pressed, and shows the last
 * complete result as a table, a totals line, a bar chart and three exports. showClicked makes an
 * AnalysisQuery from the controls and runs runAnalysis with a progress callback that processes
 * events and passes Stop on. Only a complete result replaces m_result and m_shownGrouping.
 * fillTable, fillChart, the CSV, the PNG and the printed text all read these two, so every view
 * matches the figures shown rather than the grouping now picked. While reading, setReading locks
 * the inputs and reject turns Esc into Stop.
 */
#include "lossviews/frmLossAnalysis.h"

#include "base/MsgBox.h"
#include "printing/PrintWindows.h"
#include "database/Database.h"
#include "services/ModuleContext.h"
#include "services/ReportError.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace dmgclr {

namespace {

// Cells that sort by their number, not their text.
class NumberItem : public QTableWidgetItem {
public:
    // The cell shows the value rounded to `decimals` places; the exact value is kept in UserRole,
    // and sorting compares that.
    NumberItem(double value, int decimals) : QTableWidgetItem(QString::number(value, 'f', decimals))
    {
        setData(Qt::UserRole, value);
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Sorting compares the stored numbers, so 9.00 comes before 10.00, where text order would put
    // 10.00 first. Only the number columns use this class, so both sides carry a number.
    bool operator<(const QTableWidgetItem &other) const override
    {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

QString caption()
{
    return moduleContext().strMsgboxCaption;
}

// The longest chart: the largest values, the rest summed as one bar.
constexpr int ChartBars = 15;

} // namespace

frmLossAnalysis::frmLossAnalysis(std::shared_ptr<Connection> connection, qint32 companyId, qint32 shopId,
                                 qint32 userId, const QDate &today, QWidget *parent)
    : QDialog(parent), m_connection(std::move(connection)), m_companyId(companyId), m_shopId(shopId), m_userId(userId)
{
    setObjectName(u"frmLossAnalysis"_s);
    setWindowTitle(u"Loss Analysis"_s);
    resize(1000, 680);

    // The first of today's month, moved back 11 months, so the range starts with twelve whole
    // calendar months, the current one included.
    dtpFrom = new QDateEdit(QDate(today.year(), today.month(), 1).addMonths(-11), this);
    dtpFrom->setObjectName(u"dtpFrom"_s);
    dtpTo = new QDateEdit(today, this);
    dtpTo->setObjectName(u"dtpTo"_s);
    for (QDateEdit *d : {dtpFrom, dtpTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"dd/MM/yyyy"_s);
    }
    cboGroupBy = new QComboBox(this);
    cboGroupBy->setObjectName(u"cboGroupBy"_s);
    // Each entry keeps its Grouping as an int, and showClicked turns it back into a Grouping for
    // the query.
    for (analysis::Grouping g : {analysis::Grouping::Month, analysis::Grouping::Reason, analysis::Grouping::Item,
                                 analysis::Grouping::Department, analysis::Grouping::Shop})
        cboGroupBy->addItem(analysis::groupingName(g), int(g));
    optThisShop = new QRadioButton(u"This s&hop"_s, this);
    optThisShop->setObjectName(u"optThisShop"_s);
    optThisShop->setChecked(true);
    optAllShops = new QRadioButton(u"&All my shops"_s, this);
    optAllShops->setObjectName(u"optAllShops"_s);
    cmdShow = new QPushButton(u"&Show"_s, this);
    cmdShow->setObjectName(u"cmdShow"_s);
    cmdStop = new QPushButton(u"S&top"_s, this);
    cmdStop->setObjectName(u"cmdStop"_s);
    // Stop becomes usable only through setReading(true).
    cmdStop->setEnabled(false);
    prgReading = new QProgressBar(this);
    prgReading->setObjectName(u"prgReading"_s);
    // A range of 0 to 1 at value 0 shows an empty bar until the first progress call sets the real
    // range.
    prgReading->setRange(0, 1);
    prgReading->setValue(0);

    flexAnalysis = new QTableWidget(0, 4, this);
    flexAnalysis->setObjectName(u"flexAnalysis"_s);
    flexAnalysis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    flexAnalysis->setSelectionBehavior(QAbstractItemView::SelectRows);
    flexAnalysis->verticalHeader()->hide();
    flexAnalysis->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    flexAnalysis->setSortingEnabled(true);

    auto *chart = new QChart;
    chart->legend()->hide();
    chtAnalysis = new QChartView(chart, this);
    chtAnalysis->setObjectName(u"chtAnalysis"_s);
    chtAnalysis->setRenderHint(QPainter::Antialiasing);
    chtAnalysis->setMinimumWidth(420);

    lblTotals = new QLabel(this);
    lblTotals->setObjectName(u"lblTotals"_s);
    txtExportFile = new QLineEdit(this);
    txtExportFile->setObjectName(u"txtExportFile"_s);
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    // The default name is an absolute path in the documents folder, or the home folder when Qt
    // gives no documents folder. exportPath keeps an absolute name as it is; only a relative name
    // is placed in the application folder.
    txtExportFile->setText(QDir(documents).filePath(u"Damage analysis"_s));
    cmdCsv = new QPushButton(u"Save &CSV"_s, this);
    cmdCsv->setObjectName(u"cmdCsv"_s);
    cmdPng = new QPushButton(u"Save Chart &PNG"_s, this);
    cmdPng->setObjectName(u"cmdPng"_s);
    cmdPrint = new QPushButton(u"P&rint"_s, this);
    cmdPrint->setObjectName(u"cmdPrint"_s);
    cmdClose = new QPushButton(u"&Close"_s, this);
    cmdClose->setObjectName(u"cmdClose"_s);
    for (QPushButton *b : {cmdShow, cmdStop, cmdCsv, cmdPng, cmdPrint, cmdClose})
        b->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"From:"_s, this));
    top->addWidget(dtpFrom);
    top->addWidget(new QLabel(u"To:"_s, this));
    top->addWidget(dtpTo);
    top->addWidget(new QLabel(u"Group by:"_s, this));
    top->addWidget(cboGroupBy);
    top->addWidget(optThisShop);
    top->addWidget(optAllShops);
    top->addWidget(cmdShow);
    top->addWidget(cmdStop);
    top->addWidget(prgReading, 1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(flexAnalysis, 1);
    middle->addWidget(chtAnalysis, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u"Export as:"_s, this));
    bottom->addWidget(txtExportFile, 1);
    bottom->addWidget(cmdCsv);
    bottom->addWidget(cmdPng);
    bottom->addWidget(cmdPrint);
    bottom->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(lblTotals);
    layout->addLayout(bottom);

    QWidget *order[] = {dtpFrom, dtpTo, cboGroupBy, optThisShop, optAllShops, cmdShow, cmdStop, flexAnalysis,
                        chtAnalysis, txtExportFile, cmdCsv, cmdPng, cmdPrint, cmdClose};
    // Each control is chained after the one before it, in the order of the array.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(cmdShow, &QPushButton::clicked, this, &frmLossAnalysis::showClicked);
    // Stop only sets the flag; the progress callback reads it and asks runAnalysis to end.
    connect(cmdStop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    connect(cmdCsv, &QPushButton::clicked, this, [this] { saveCsv(exportPath(u"csv"_s)); });
    connect(cmdPng, &QPushButton::clicked, this, [this] { savePng(exportPath(u"png"_s)); });
    connect(cmdPrint, &QPushButton::clicked, this, &frmLossAnalysis::printClicked);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // At start m_result is empty, so the table shows the month headers and zero totals.
    fillTable();
}

QString frmLossAnalysis::exportPath(const QString &extension) const
{
    QString base = txtExportFile->text().trimmed();
    if (base.isEmpty())
        base = u"Damage analysis"_s;
    const QString folder = moduleContext().applicationFolder.isEmpty() ? QDir::currentPath()
                                                                        : moduleContext().applicationFolder;
    // A relative name such as "Damage analysis" with extension "csv" becomes "Damage analysis.csv"
    // in the application folder, or in the current folder when none is set; an absolute name keeps
    // its own folder.
    return QDir(folder).absoluteFilePath(base + u'.' + extension);
}

void frmLossAnalysis::reject()
{
    // During a reading, Esc or the close box only asks for a stop; the window stays open until
    // runAnalysis returns, and it can be closed after that.
    if (m_reading) {
        m_stopRequested = true;
        return;
    }
    QDialog::reject();
}

void frmLossAnalysis::setReading(bool reading)
{
    m_reading = reading;
    // While the callback processes events, every control that could start another reading, an
    // export or a close is disabled; the table and the chart stay usable.
    for (QWidget *w : std::initializer_list<QWidget *>{dtpFrom, dtpTo, cboGroupBy, optThisShop, optAllShops, cmdShow,
                                                       cmdCsv, cmdPng, cmdPrint, cmdClose, txtExportFile})
        w->setEnabled(!reading);
    cmdStop->setEnabled(reading);
}

void frmLossAnalysis::showClicked()
{
    // A second reading cannot start while the progress callback of the first one is processing
    // events.
    if (m_reading)
        return;
    // Equal dates are allowed and give a range of that one day.
    if (dtpTo->date() < dtpFrom->date()) {
        MsgBox(u"The last day lies before the first day."_s, vbInformation | vbOKOnly, caption());
        dtpTo->setFocus();
        return;
    }
    analysis::AnalysisQuery query;
    query.companyId = m_companyId;
    query.from = dtpFrom->date();
    query.to = dtpTo->date();
    query.grouping = analysis::Grouping(cboGroupBy->currentData().toInt());
    m_stopRequested = false;
    setReading(true);
    try {
        // visibleShops reads the database, so it runs inside the try, after setReading, and a
        // failure restores the controls in the catch.
        query.shopIds = optAllShops->isChecked() ? analysis::visibleShops(*m_connection, m_companyId, m_userId)
                                                 : QList<qint32>{m_shopId};
        const analysis::AnalysisResult result =
            analysis::runAnalysis(*m_connection, query, [this](int done, int total) {
                prgReading->setRange(0, total);
                prgReading->setValue(done);
                QCoreApplication::processEvents();
                return !m_stopRequested;
            });
        // The controls are unlocked before the result is checked, so they come back whether the
        // reading finished or was stopped.
        setReading(false);
        // A stopped reading leaves m_result and m_shownGrouping untouched, so the table and the
        // chart still show the earlier figures; only the note is added.
        if (!result.complete) {
            prgReading->setValue(0);
            lblTotals->setText(lblTotals->text() + u"  (reading stopped; the figures shown are the earlier ones)"_s);
            return;
        }
        // The grouping shown is taken from the query only together with its complete result, so
        // headers and titles always name the grouping of the figures.
        m_result = result;
        m_shownGrouping = query.grouping;
        fillTable();
        fillChart();
    } catch (const ModuleError &e) {
        setReading(false);
        MsgBox(u"The analysis could not be read: "_s + e.description(), vbCritical | vbOKOnly, caption());
        fnReportError(u"frmLossAnalysis"_s, u"cmdShow_Click"_s, e);
    }
}

void frmLossAnalysis::fillTable()
{
    // Sorting is turned off while the table is filled; with sorting on, each setItem could move a
    // row and later cells would land in the wrong row.
    flexAnalysis->setSortingEnabled(false);
    flexAnalysis->clearContents();
    flexAnalysis->setHorizontalHeaderLabels(
        {analysis::groupingName(m_shownGrouping), u"Quantity"_s, u"Value"_s, u"Clearings"_s});
    flexAnalysis->setRowCount(int(m_result.rows.size()));
    for (int row = 0; row < m_result.rows.size(); ++row) {
        const analysis::AnalysisRow &r = m_result.rows[row];
        auto *label = new QTableWidgetItem(r.label);
        flexAnalysis->setItem(row, 0, label);
        flexAnalysis->setItem(row, 1, new NumberItem(r.quantity, 3));
        flexAnalysis->setItem(row, 2, new NumberItem(r.value, 2));
        flexAnalysis->setItem(row, 3, new NumberItem(r.clearings, 0));
    }
    flexAnalysis->setSortingEnabled(true);
    // The sort indicator is cleared, so the rows appear in the result's order until a header is
    // clicked.
    flexAnalysis->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The two-string arg fills %1 and %2, and the next two calls fill %3 and %4.
    lblTotals->setText(u"Total: quantity %1, value %2, %3 clearing(s) in force; %4 cancelled clearing(s) left out"_s
                           .arg(QString::number(m_result.totalQuantity, 'f', 3),
                                QString::number(m_result.totalValue, 'f', 2))
                           .arg(m_result.totalClearings)
                           .arg(m_result.cancelledClearings));
}

void frmLossAnalysis::fillChart()
{
    // A new chart is built each time and replaces the old one at the end, so no series or axis of
    // an earlier grouping is left over.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(u"Value written off by %1"_s.arg(analysis::groupingName(m_shownGrouping).toLower()));
    auto *set = new QBarSet(u"Value"_s);
    QStringList categories;
    QList<analysis::AnalysisRow> rows = m_result.rows;
    double rest = 0;
    // Except for months, 20 rows become the first 14 rows in result order plus one "All others"
    // bar that sums rows 14 to 19, which makes 15 bars.
    if (m_shownGrouping != analysis::Grouping::Month && rows.size() > ChartBars) {
        for (qsizetype i = ChartBars - 1; i < rows.size(); ++i)
            rest += rows[i].value;
        rows.resize(ChartBars - 1);
    }
    for (const analysis::AnalysisRow &r : rows) {
        // A label longer than 24 characters is cut to 23 characters plus an ellipsis, so it stays
        // at 24.
        categories.append(r.label.size() > 24 ? r.label.left(23) + u"…"_s : r.label);
        set->append(r.value);
    }
    // If the folded rows sum to 0, no "All others" bar is added.
    if (rest != 0) {
        categories.append(u"All others"_s);
        set->append(rest);
    }
    auto *series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto *axisX = new QBarCategoryAxis;
    axisX->append(categories);
    // With more than four bars the labels are slanted so that they do not overlap.
    axisX->setLabelsAngle(categories.size() > 4 ? -60 : 0);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto *axisY = new QValueAxis;
    axisY->setLabelFormat(u"%.2f"_s);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    // setChart releases the previous chart without deleting it, so it is deleted here once the
    // view shows the new one.
    QChart *old = chtAnalysis->chart();
    chtAnalysis->setChart(chart);
    delete old;
}

bool frmLossAnalysis::saveCsv(const QString &path)
{
    // QSaveFile replaces the target only when commit succeeds, so a failed or short write leaves
    // the earlier file in place.
    QSaveFile file(path);
    const QByteArray csv = analysis::analysisCsv(m_result, m_shownGrouping);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        MsgBox(u"The CSV file %1 could not be written: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()),
               vbCritical | vbOKOnly, caption());
        return false;
    }
    MsgBox(u"Saved %1"_s.arg(QDir::toNativeSeparators(path)), vbInformation | vbOKOnly, caption());
    return true;
}

bool frmLossAnalysis::savePng(const QString &path)
{
    // The view is grabbed as it is drawn now, so the picture has the window's current size.
    const QPixmap picture = chtAnalysis->grab();
    if (picture.isNull() || !picture.save(path, "PNG")) {
        MsgBox(u"The picture %1 could not be written."_s.arg(QDir::toNativeSeparators(path)), vbCritical | vbOKOnly,
               caption());
        return false;
    }
    MsgBox(u"Saved %1"_s.arg(QDir::toNativeSeparators(path)), vbInformation | vbOKOnly, caption());
    return true;
}

void frmLossAnalysis::printClicked()
{
    // The table as a plain-text report, shown in the report viewer (Print, Save as PDF).
    const QString name = analysis::groupingName(m_shownGrouping);
    // The first column is as wide as the longest label or the grouping name, but at most 48
    // characters; longer labels are cut.
    int width = name.size();
    for (const analysis::AnalysisRow &r : m_result.rows)
        width = std::max(width, int(r.label.size()));
    width = std::min(width, 48);
    auto line = [&](const QString &label, const QString &q, const QString &v, const QString &c) {
        return label.left(width).leftJustified(width) + u' ' + q.rightJustified(14) + u' ' + v.rightJustified(14)
               + u' ' + c.rightJustified(10);
    };
    QStringList text;
    text << u"Loss Analysis, %1 to %2, by %3"_s.arg(dtpFrom->date().toString(u"dd/MM/yyyy"_s),
                                                    dtpTo->date().toString(u"dd/MM/yyyy"_s), name.toLower())
         << QString() << line(name, u"Quantity"_s, u"Value"_s, u"Clearings"_s)
         << QString(width + 41, u'-');
    for (const analysis::AnalysisRow &r : m_result.rows) {
        text << line(r.label, QString::number(r.quantity, 'f', 3), QString::number(r.value, 'f', 2),
                     QString::number(r.clearings));
    }
    text << QString(width + 41, u'-')
         << line(u"Total"_s, QString::number(m_result.totalQuantity, 'f', 3),
                 QString::number(m_result.totalValue, 'f', 2), QString::number(m_result.totalClearings))
         << QString() << u"Cancelled clearings left out: %1"_s.arg(m_result.cancelledClearings);
    const QString path = exportPath(u"txt"_s);
    QSaveFile file(path);
    // Lines are joined with CRLF and end with one, encoded as UTF-8; the report is written over
    // any earlier file of the same name.
    const QByteArray bytes = text.join(u"\r\n"_s).toUtf8() + "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        MsgBox(u"The report %1 could not be written: %2"_s.arg(QDir::toNativeSeparators(path), file.errorString()),
               vbCritical | vbOKOnly, caption());
        return;
    }
    try {
        // The viewer opens the file just written; its errors are reported but not shown in a
        // message.
        TextReportViewer viewer(path, this);
        viewer.setWindowTitle(u"Loss Analysis"_s);
        viewer.exec();
    } catch (const ModuleError &e) {
        fnReportError(u"frmLossAnalysis"_s, u"cmdPrint_Click"_s, e);
    }
}

} // namespace dmgclr
