/*
 * Builds the Damage Reasons dialog and keeps its table, its edit fields and the stored reasons in
 * step. fill reloads the company's reasons into the table, tags every cell with the reason's id
 * and selects again the row chosen before. Choosing a row copies its cells into the fields. Add or
 * Save first checks the fields with checkReason, then stores them in a committed transaction and
 * refills the table. Save works on the chosen row's id, so it is enabled only while a row is
 * selected. ModuleError from the database is reported under the dialog's name, and Add and Save
 * also show it in a message.
 */
#include "lossviews/frmDamageReasons.h"

#include "analysis/DamageReasons.h"
#include "base/MsgBox.h"
#include "database/Database.h"
#include "services/ModuleContext.h"
#include "services/ReportError.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace dmgclr {

frmDamageReasons::frmDamageReasons(std::shared_ptr<Connection> connection, qint32 companyId, QWidget *parent)
    : QDialog(parent), m_connection(std::move(connection)), m_companyId(companyId)
{
    setObjectName(u"frmDamageReasons"_s);
    setWindowTitle(u"Damage Reasons"_s);
    resize(640, 420);

    // One whole row at a time can be selected; chosenId and rowChosen rely on this when they take
    // the first selected cell as standing for the row.
    lvwReasons = new QTableWidget(0, 4, this);
    lvwReasons->setObjectName(u"lvwReasons"_s);
    lvwReasons->setHorizontalHeaderLabels({u"Code"_s, u"Reason"_s, u"Note Required"_s, u"Retired"_s});
    lvwReasons->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwReasons->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwReasons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwReasons->verticalHeader()->hide();
    lvwReasons->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    txtCode = new QLineEdit(this);
    txtCode->setObjectName(u"txtCode"_s);
    // The code takes at most 10 characters and the text at most 60; the fields stop longer typing
    // themselves.
    txtCode->setMaxLength(10);
    txtText = new QLineEdit(this);
    txtText->setObjectName(u"txtText"_s);
    txtText->setMaxLength(60);
    chkNoteRequired = new QCheckBox(u"A &note is required"_s, this);
    chkNoteRequired->setObjectName(u"chkNoteRequired"_s);
    chkRetired = new QCheckBox(u"&Retired"_s, this);
    chkRetired->setObjectName(u"chkRetired"_s);
    cmdAdd = new QPushButton(u"&Add"_s, this);
    cmdAdd->setObjectName(u"cmdAdd"_s);
    cmdSave = new QPushButton(u"&Save"_s, this);
    cmdSave->setObjectName(u"cmdSave"_s);
    cmdClose = new QPushButton(u"&Close"_s, this);
    cmdClose->setObjectName(u"cmdClose"_s);
    // With auto-default off no button becomes the default, so Enter in a field presses neither Add
    // nor Save.
    for (QPushButton *b : {cmdAdd, cmdSave, cmdClose})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(u"C&ode:"_s, txtCode);
    form->addRow(u"&Text:"_s, txtText);
    // Empty labels put the check boxes in the field column, under the two edits.
    form->addRow(QString(), chkNoteRequired);
    form->addRow(QString(), chkRetired);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lvwReasons);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setTabOrder(lvwReasons, txtCode);
    setTabOrder(txtCode, txtText);
    setTabOrder(txtText, chkNoteRequired);
    setTabOrder(chkNoteRequired, chkRetired);
    setTabOrder(chkRetired, cmdAdd);
    setTabOrder(cmdAdd, cmdSave);
    setTabOrder(cmdSave, cmdClose);

    // Selecting a row runs rowChosen, which copies the row into the fields; this also happens when
    // fill or addClicked select a row in code.
    connect(lvwReasons, &QTableWidget::itemSelectionChanged, this, &frmDamageReasons::rowChosen);
    connect(cmdAdd, &QPushButton::clicked, this, &frmDamageReasons::addClicked);
    connect(cmdSave, &QPushButton::clicked, this, &frmDamageReasons::saveClicked);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    fill();
}

void frmDamageReasons::fill()
{
    // The chosen id is read before the rows are cleared, so the same reason can be selected again
    // once the table is reloaded.
    const qint32 keep = chosenId();
    lvwReasons->setRowCount(0);
    try {
        const QList<analysis::DamageReason> reasons = analysis::loadReasons(*m_connection, m_companyId, true);
        lvwReasons->setRowCount(int(reasons.size()));
        for (int row = 0; row < reasons.size(); ++row) {
            const analysis::DamageReason &r = reasons[row];
            const QStringList cells{r.code, r.text, r.noteRequired ? u"Yes"_s : u"No"_s, r.retired ? u"Yes"_s : u"No"_s};
            for (int col = 0; col < cells.size(); ++col) {
                auto *item = new QTableWidgetItem(cells[col]);
                // Every cell carries the reason's id, so whichever cell of the row comes first in
                // the selection gives the same id.
                item->setData(Qt::UserRole, r.id);
                if (r.retired)
                    item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
                lvwReasons->setItem(row, col, item);
            }
            // Selecting the row fires rowChosen, which puts the reloaded values of that reason
            // into the fields.
            if (r.id == keep)
                lvwReasons->selectRow(row);
        }
    } catch (const ModuleError &e) {
        fnReportError(u"frmDamageReasons"_s, u"fill"_s, e);
    }
    // If the load fails, loadReasons throws before the rows are set, the table stays empty and
    // Save ends up disabled.
    cmdSave->setEnabled(chosenId() != 0);
}

qint32 frmDamageReasons::chosenId() const
{
    const QList<QTableWidgetItem *> chosen = lvwReasons->selectedItems();
    return chosen.isEmpty() ? 0 : chosen.first()->data(Qt::UserRole).toInt();
}

void frmDamageReasons::rowChosen()
{
    const QList<QTableWidgetItem *> chosen = lvwReasons->selectedItems();
    // Save follows the selection: Save is disabled when nothing is chosen, and the fields keep
    // their text.
    cmdSave->setEnabled(!chosen.isEmpty());
    if (chosen.isEmpty())
        return;
    const int row = chosen.first()->row();
    txtCode->setText(lvwReasons->item(row, 0)->text());
    txtText->setText(lvwReasons->item(row, 1)->text());
    // The check boxes are set from the cells' "Yes"/"No" text, so the texts written in fill and
    // the ones compared here must stay the same.
    chkNoteRequired->setChecked(lvwReasons->item(row, 2)->text() == u"Yes"_s);
    chkRetired->setChecked(lvwReasons->item(row, 3)->text() == u"Yes"_s);
}

void frmDamageReasons::addClicked()
{
    analysis::DamageReason r;
    r.code = txtCode->text();
    r.text = txtText->text();
    r.noteRequired = chkNoteRequired->isChecked();
    r.retired = chkRetired->isChecked();
    try {
        // checkReason answers an empty string when the fields may be stored, otherwise the message
        // to show; in that case nothing is stored and focus returns to the code.
        const QString problem = analysis::checkReason(*m_connection, m_companyId, r);
        if (!problem.isEmpty()) {
            MsgBox(problem, vbInformation | vbOKOnly, moduleContext().strMsgboxCaption);
            txtCode->setFocus();
            return;
        }
        // The commit runs only after addReason returns its new id; an exception skips the commit
        // and goes to the catch.
        TransactionGuard transaction(*m_connection);
        const qint32 id = analysis::addReason(*m_connection, m_companyId, r);
        transaction.commit();
        // Clearing the selection makes fill keep nothing, so only the new reason's row ends up
        // selected, and its values are loaded into the fields.
        lvwReasons->clearSelection();
        fill();
        // The new reason is found by the id in column 0's UserRole, since its row depends on the
        // order loadReasons answers.
        for (int row = 0; row < lvwReasons->rowCount(); ++row) {
            if (lvwReasons->item(row, 0)->data(Qt::UserRole).toInt() == id)
                lvwReasons->selectRow(row);
        }
    } catch (const ModuleError &e) {
        MsgBox(u"The reason was not added: "_s + e.description(), vbCritical | vbOKOnly, moduleContext().strMsgboxCaption);
        fnReportError(u"frmDamageReasons"_s, u"cmdAdd_Click"_s, e);
    }
}

void frmDamageReasons::saveClicked()
{
    analysis::DamageReason r;
    // The chosen row's id goes into r, so the fields are stored over that reason. An id of 0 means
    // no row is chosen, and nothing is done.
    r.id = chosenId();
    if (r.id == 0)
        return;
    r.code = txtCode->text();
    r.text = txtText->text();
    r.noteRequired = chkNoteRequired->isChecked();
    r.retired = chkRetired->isChecked();
    try {
        const QString problem = analysis::checkReason(*m_connection, m_companyId, r);
        if (!problem.isEmpty()) {
            MsgBox(problem, vbInformation | vbOKOnly, moduleContext().strMsgboxCaption);
            txtCode->setFocus();
            return;
        }
        TransactionGuard transaction(*m_connection);
        analysis::updateReason(*m_connection, m_companyId, r);
        transaction.commit();
        // fill selects the same reason again, so the fields show its values as they were stored.
        fill();
    } catch (const ModuleError &e) {
        MsgBox(u"The reason was not changed: "_s + e.description(), vbCritical | vbOKOnly, moduleContext().strMsgboxCaption);
        fnReportError(u"frmDamageReasons"_s, u"cmdSave_Click"_s, e);
    }
}

} // namespace dmgclr
