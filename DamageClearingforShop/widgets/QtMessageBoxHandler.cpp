/*
 * Turns the module's numeric message-box style into a modal QMessageBox and maps the clicked
 * button back to an answer code. show chooses an owner window, sets the icon and buttons through
 * the two switches below, remembers which push button stands for which answer, and runs the box
 * modally. When no mapped button was clicked, or the box is gone, the style's default answer is
 * returned.
 */
#include "widgets/QtMessageBoxHandler.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <map>

namespace dmgclr {

namespace {

QMessageBox::StandardButton standardButton(int answer)
{
    switch (answer) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// Only the icon part of the style, as msgBoxIcon extracts it, is looked at; any other value shows
// no icon.
QMessageBox::Icon icon(int style)
{
    switch (msgBoxIcon(style)) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int QtMessageBoxHandler::show(const QString &prompt, int style, const QString &title)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    // A QPointer, so that if the owner deletes the box while exec runs, the check after exec sees
    // null instead of a dangling pointer.
    QPointer<QMessageBox> box = new QMessageBox(owner);
    box->setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    box->setText(prompt);
    box->setIcon(icon(style));
    const QList<int> answers = msgBoxButtons(style);
    // Keyed by the button addButton returned, so clickedButton() can be turned back into the
    // answer code.
    std::map<QAbstractButton *, int> answerOf;
    for (int answer : answers) {
        QPushButton *button = box->addButton(standardButton(answer));
        answerOf[button] = answer;
        if (answer == msgBoxDefaultAnswer(style))
            box->setDefaultButton(button);
        // A box whose only button is OK also takes Esc, so it can still be dismissed from the
        // keyboard.
        if (answer == vbCancel || (answers.size() == 1 && answer == vbOK))
            box->setEscapeButton(button);
    }
    box->exec();
    if (!box)  // the owner went away while the box was up
        return msgBoxDefaultAnswer(style);
    const auto found = answerOf.find(box->clickedButton());
    const int answer = found != answerOf.end() ? found->second : msgBoxDefaultAnswer(style);
    // The box has a parent, so it is deleted here; otherwise every call would leave a child of the
    // owner behind.
    delete box.data();
    return answer;
}

} // namespace dmgclr
