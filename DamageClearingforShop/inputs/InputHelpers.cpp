/*
 * Holds two input helpers for the module's windows. EnterAsTab turns Enter into a queued Tab
 * through sendTab. fnCheckRequired picks its test by the control's type, and every failed test
 * goes through refuse, which shows the message and then either focuses the control or throws.
 */
#include "inputs/InputHelpers.h"
#include "base/ModuleConstants.h"

#include "platform/Keystrokes.h"
#include "base/ModuleError.h"
#include "base/MsgBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// The source named in errors this file raises.
const QString &RuntimeSource = ClassNamePrefix;

// Tells the user and puts the focus on the control, as a failed check does.
bool refuse(QWidget *control, const QString &message, const QString &caption)
{
    // The message is shown before the focus check, so the user sees it even when the error
    // follows.
    MsgBox(message, vbOKOnly | vbInformation, caption);
    if (!control->isVisible() || !control->isEnabled()) {
        throw ModuleError(ErrorNumber::InvalidProcedureCall, RuntimeSource,
                          u"Invalid procedure call or argument: the control cannot take the focus"_s);
    }
    control->setFocus(Qt::OtherFocusReason);
    return false;
}

} // namespace

void EnterAsTab(qint16 &keyAscii)
{
    if (keyAscii == vbKeyReturn)
        sendTab();
}

bool fnCheckRequired(QWidget *control, const QString &message, const QString &caption)
{
    // A null control throws before any type test runs.
    if (!control) {
        throw objectNotSet();
    }
    // The first matching cast decides; the text is trimmed, so a box holding only "  " counts as
    // empty.
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        if (edit->text().trimmed().isEmpty())
            return refuse(control, message, caption);
        return true;
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(control)) {
        if (edit->toPlainText().trimmed().isEmpty())
            return refuse(control, message, caption);
        return true;
    }
    if (auto *edit = qobject_cast<QTextEdit *>(control)) {
        if (edit->toPlainText().trimmed().isEmpty())
            return refuse(control, message, caption);
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // Index -1 (nothing chosen) and index 0 (the first entry) both fail the check.
        if (combo->currentIndex() < 1)
            return refuse(control, message, caption);
        return true;
    }
    // Any other widget type passes unchecked.
    return true;
}

} // namespace dmgclr
