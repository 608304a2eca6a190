/*
 * Runs a parsed acceptance script through the Qt event loop, one line per timer tick. run() holds
 * the scripted message-box scope, stops the application quitting on its last window, schedules
 * step() and enters exec(). Before it executes a line, step() waits until the module has settled
 * and any new modal window has been activated. It schedules the next tick first, so a line that
 * opens a modal dialog lets the following lines run inside that dialog's nested loop. execute()
 * sends each line to a command method by its command word; those methods find controls by object
 * name in the active window and count results through pass() and fail(). When the lines run out,
 * or the module does not come back, finish() closes the windows from the top down and leaves the
 * loop, and run() prints the tally.
 */
#include "scriptrunner/ScriptRunner.h"

#include "scriptrunner/SimulatedInput.h"

#include "services/ModuleContext.h"
#include "entry/clsShopClearing.h"
#include "platform/FlexGrid.h"
#include "platform/ListView.h"
#include "base/MsgBox.h"
#include "services/clsFaultKit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace dmgclr::host {

namespace {

// Ticks between lines; a short delay rather than 0 lets events already queued by the previous line
// be handled first.
constexpr int StepDelayMs = 1;
// Bounds two waits: the wait for settling in step() and the closing loop in closeAllWindows().
// Both add a nominal 10 per retry, so this is about 1500 retries, not measured time.
constexpr int SettleTimeoutMs = 15000;
// Budget for a modal window's first activation, spent in steps of 5, so about 200 retries before
// the line runs anyway.
constexpr int ActivationTimeoutMs = 1000;

// Only visible modal top-level widgets count; settled() compares this with the number of steps
// still on the stack.
int visibleModalWindows()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal())
            ++count;
    return count;
}

// Case-insensitive; any other text, including an empty one, gives nullopt, so callers can report
// "needs true or false".
std::optional<bool> readBool(const QString &text)
{
    const QString t = text.toLower();
    if (t == u"true" || t == u"yes" || t == u"1")
        return true;
    if (t == u"false" || t == u"no" || t == u"0")
        return false;
    return std::nullopt;
}

// "0x1F" or "0X1f" is read as hex 31, anything else as decimal. A bare "0x" leaves an empty
// string, which fails to parse and gives nullopt.
std::optional<int> readInt(const QString &text)
{
    bool ok = false;
    const int value = text.startsWith(u"0x", Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The text a control shows, for "expect text".
std::optional<QString> controlText(QWidget *w)
{
    // Widgets of none of these types give nullopt, which "expect text" reports as "shows no text";
    // a top-level window of an unlisted type reports its title.
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentText();
    if (auto *group = qobject_cast<QGroupBox *>(w))
        return group->title();
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return text->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (w->isWindow())
        return w->windowTitle();
    return std::nullopt;
}

// Case-insensitive. 0 means "not an answer", which answer() tests for before it queues anything.
int answerCode(const QString &text)
{
    const QString t = text.toLower();
    if (t == u"ok")
        return vbOK;
    if (t == u"cancel")
        return vbCancel;
    if (t == u"yes")
        return vbYes;
    if (t == u"no")
        return vbNo;
    return 0;
}

// A grid is recognised by its view's model being a FlexGrid, not by the widget class; a non-view,
// or a view over another model, gives nullptr.
FlexGrid *gridOf(QWidget *w)
{
    auto *view = qobject_cast<QAbstractItemView *>(w);
    return view ? qobject_cast<FlexGrid *>(view->model()) : nullptr;
}

// Same test as gridOf, for a ListView model.
ListView *listOf(QWidget *w)
{
    auto *view = qobject_cast<QAbstractItemView *>(w);
    return view ? qobject_cast<ListView *>(view->model()) : nullptr;
}

// The view's index of grid row n (data rows below the fixed row) or list item n (from 1),
// in its first visible column, so that a click there lands on the row.
QModelIndex pickIndex(QAbstractItemView *view, int n)
{
    // A list item n maps to model row n-1, so item 3 is row 2.
    const QAbstractItemModel *model = view->model();
    int modelRow = n - 1;
    // Grid numbers count the fixed rows: with 1 fixed row, n=1 is model row 0, the first data row.
    if (auto *grid = qobject_cast<const FlexGrid *>(model))
        modelRow = n - grid->fixedRows();
    int column = 0;
    if (auto *table = qobject_cast<QTableView *>(view)) {
        // Hidden and zero-width columns are skipped, but the column+1 bound stops at the last
        // column even if it is hidden, so the column stays in range.
        while (column + 1 < model->columnCount() && (table->isColumnHidden(column) || table->columnWidth(column) == 0))
            ++column;
    }
    return model->index(modelRow, column);
}

} // namespace

// The runner owns the scripted message boxes; run() installs them only for the time it runs.
ScriptRunner::ScriptRunner(QVector<ScriptLine> lines, Settings settings, QObject *parent)
    : QObject(parent), m_lines(std::move(lines)), m_settings(std::move(settings)),
      m_boxes(std::make_unique<ScriptedMessageBoxes>())
{
}

ScriptRunner::~ScriptRunner() = default;

// Without a runner there is nothing to count, so an unreadable file prints its own failure and
// tally and answers 1.
int ScriptRunner::runFile(const QString &path, Settings settings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::printf("%s: cannot read the script: %s\n", qPrintable(path), qPrintable(file.errorString()));
        std::printf("0 passed, 1 failed\n");
        return 1;
    }
    // By default the folder is the script's own, so $SCRIPT, screenshots and "expect fileline"
    // paths resolve beside the script.
    if (settings.scriptFolder.isEmpty())
        settings.scriptFolder = QFileInfo(path).absolutePath();
    // Parse errors do not stop the run here; each one fails on its own line in execute(), after
    // the earlier lines have run.
    ScriptRunner runner(parseScript(QString::fromUtf8(file.readAll())), std::move(settings));
    return runner.run();
}

int ScriptRunner::run()
{
    // Lives until run() returns, so it spans the whole event loop and every nested modal loop the
    // script enters.
    MessageBoxHandlerScope scope(*m_boxes);
    // Closing the module's last window (Show returning) must not end the script: the lines
    // after it still run, and finish() leaves the event loop.
    const bool quitOnLastWindowClosed = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    scheduleNext();
    // Returns when closeAllWindows() calls QCoreApplication::exit; the exit value is ignored and
    // the result comes from m_failed.
    QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    std::printf("%d passed, %d failed\n", m_passed, m_failed);
    std::fflush(stdout);
    // Any failure, including the one counted when windows would not close, makes the exit code 1.
    return m_failed == 0 ? 0 : 1;
}

void ScriptRunner::scheduleNext(int delayMs)
{
    // With this as the context object, a pending tick is dropped if the runner is destroyed; a
    // delay of 0 runs it at the next pass of whichever loop is running.
    QTimer::singleShot(delayMs, this, &ScriptRunner::step);
}

// A step may run only when every earlier step that is still on the stack is blocked inside
// a modal window that is still open: right after a window closes, the step that opened it
// must first finish what it does after the window (a refresh, say).
bool ScriptRunner::settled() const
{
    // Example: login is blocked in the browse window and a click opened a dialog, so there are 2
    // open steps and 2 modal windows and the state is settled. When the dialog closes there is 1
    // modal window, and step() waits until the click's call returns and lowers m_openSteps to 1.
    return m_openSteps <= visibleModalWindows();
}

void ScriptRunner::step()
{
    // A tick is always scheduled ahead, so one may fire after finishing; closeAllWindows() drives
    // the end from then on.
    if (m_finishing)
        return;
    if (!settled()) {
        // Counted per retry, nominally 10 ms each.
        m_waitedMs += 10;
        if (m_waitedMs > SettleTimeoutMs) {
            // The failure names the last line started; qMax keeps the index at 0 if no line has
            // started yet.
            const ScriptLine &line = m_lines[qMax(0, m_next - 1)];
            fail(line, QStringLiteral("the module did not come back after the window closed"));
            finish();
            return;
        }
        scheduleNext(10);
        return;
    }
    m_waitedMs = 0;
    // A window the last step opened is activated (its activation handler has run) before
    // the next line looks at it. Only a window's first activation is waited for: a window
    // that comes to the front again may not be reactivated on a platform without a window
    // manager, and one that is never activated is given up on soon.
    QWidget *front = QApplication::activeModalWidget();
    // QPointer entries go null when their window is deleted; removing them keeps the list from
    // holding dead entries.
    m_activatedWindows.removeAll(nullptr); // closed and deleted windows
    // A window is recorded the first time it reports itself active, and stays recorded while it
    // lives.
    if (front && front->isActiveWindow() && !m_activatedWindows.contains(front))
        m_activatedWindows.append(front);
    // Waits only for a front window never seen active, and gives up once the budget is spent.
    if (front && !m_activatedWindows.contains(front) && m_activationWaitMs < ActivationTimeoutMs) {
        m_activationWaitMs += 5;
        scheduleNext(5);
        return;
    }
    // Reset on every line that proceeds, so each line gets its own activation budget.
    m_activationWaitMs = 0;
    // Steps may still be blocked in open windows here; finish() closes those windows so their
    // calls can return.
    if (m_next >= m_lines.size()) {
        finish();
        return;
    }
    // m_next advances before execution, so a tick that fires inside a modal window this line opens
    // reads the following line.
    const ScriptLine line = m_lines[m_next++];
    // The next step is scheduled before this one runs: if this one opens a modal window,
    // the script goes on inside that window's event loop.
    scheduleNext(StepDelayMs);
    // Stays raised until execute() returns; for a line that opens a modal window that is only
    // after the window closes.
    ++m_openSteps;
    // Module errors and standard exceptions become failures of this line instead of leaving the
    // event loop.
    try {
        execute(line);
    } catch (const ModuleError &e) {
        fail(line, QStringLiteral("error %1: %2").arg(e.number()).arg(e.description()));
    } catch (const std::exception &e) {
        fail(line, QString::fromLocal8Bit(e.what()));
    }
    --m_openSteps;
    // Runs after every step, including one that returns from a modal window, so a box left
    // unanswered is blamed on the line whose call showed it.
    checkUnansweredBoxes(line);
}

// Reports entries from index m_boxesSeen onward, then moves the mark to the current size. Example:
// with a mark of 1 and three entries, entries 1 and 2 fail and the mark becomes 3.
void ScriptRunner::checkUnansweredBoxes(const ScriptLine &line)
{
    const auto unanswered = m_boxes->unanswered();
    for (int i = m_boxesSeen; i < unanswered.size(); ++i)
        fail(line, QStringLiteral("unanswered message box: \"%1\"").arg(unanswered[i].text));
    m_boxesSeen = int(unanswered.size());
}

// The first call resets m_waitedMs so the closing loop gets the full timeout after any settle
// wait.
void ScriptRunner::finish()
{
    if (!m_finishing) {
        m_finishing = true;
        m_waitedMs = 0;
    }
    closeAllWindows();
}

// Closes the module's windows from the top down, answering any question on the way with
// No (or Cancel), until Show has returned; then leaves the event loop.
void ScriptRunner::closeAllWindows()
{
    // Closes one window per call and then polls again every 10 ms, so windows go from the top
    // down, each after its owner has reacted.
    if (QWidget *top = QApplication::activeModalWidget()) {
        // Questions asked on the way out ("Save Changes?") are answered No, or Cancel.
        m_boxes->setResponder([](const ShownMessageBox &box) {
            const QList<int> buttons = msgBoxButtons(box.style);
            if (buttons.contains(vbNo))
                return vbNo;
            return buttons.contains(vbCancel) ? vbCancel : msgBoxDefaultAnswer(box.style);
        });
        // reject() ends a dialog's exec() as Esc would; any other widget gets a close event, which
        // its handler may refuse.
        if (auto *dialog = qobject_cast<QDialog *>(top))
            dialog->reject();
        else
            top->close();
    }
    m_waitedMs += 10;
    // Keeps polling while a modal window remains or a step's call has not yet unwound from its
    // window, up to the timeout.
    if ((QApplication::activeModalWidget() || m_openSteps > 0) && m_waitedMs < SettleTimeoutMs) {
        QTimer::singleShot(10, this, &ScriptRunner::closeAllWindows);
        return;
    }
    // A timeout counts as one failure with no script line attached.
    if (m_waitedMs >= SettleTimeoutMs) {
        std::printf("script: windows did not close; stopping\n");
        ++m_failed;
    }
    // Leaves the outermost exec() in run(), since every step's call has returned or the loop has
    // given up.
    QCoreApplication::exit(m_failed == 0 ? 0 : 1);
}

void ScriptRunner::pass()
{
    ++m_passed;
}

void ScriptRunner::fail(const ScriptLine &line, const QString &message)
{
    ++m_failed;
    const QString text = QStringLiteral("line %1: %2 %3: %4")
                             .arg(line.number)
                             .arg(line.command, line.args.join(u' '), message);
    m_failures << text;
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The front modal widget wins, then the active window. Without a window manager neither may be
// set, so the first visible top-level widget is the fallback.
QWidget *ScriptRunner::activeWindow() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return w;
    return nullptr;
}

// The window itself matches first, then findChild's recursive search, which returns the first
// match if names repeat. The failure is recorded here, so callers simply return on nullptr.
QWidget *ScriptRunner::control(const ScriptLine &line, const QString &name)
{
    QWidget *window = activeWindow();
    if (!window) {
        fail(line, QStringLiteral("no window is open"));
        return nullptr;
    }
    if (window->objectName() == name)
        return window;
    if (auto *w = window->findChild<QWidget *>(name))
        return w;
    fail(line, QStringLiteral("the window \"%1\" has no control named %2").arg(window->objectName(), name));
    return nullptr;
}

// Plain text replacement with no word boundary: "$SCRIPT/out.png" becomes the script folder
// followed by "/out.png".
QString ScriptRunner::expand(const QString &text) const
{
    QString result = text;
    result.replace(QStringLiteral("$APP"), m_settings.applicationFolder);
    result.replace(QStringLiteral("$SCRIPT"), m_settings.scriptFolder);
    return result;
}

void ScriptRunner::execute(const ScriptLine &line)
{
    // The parser's error for this line, such as an unterminated quote, fails it without running
    // anything.
    if (!line.error.isEmpty()) {
        fail(line, line.error);
        return;
    }
    // Command words are compared in lower case, as the parser stores them.
    const QString &c = line.command;
    if (c == u"login")
        login(line);
    else if (c == u"click")
        click(line, false);
    else if (c == u"dblclick")
        click(line, true);
    else if (c == u"type")
        typeText(line);
    else if (c == u"settext")
        setText(line);
    else if (c == u"key")
        pressKey(line);
    else if (c == u"pick")
        pick(line);
    else if (c == u"choose")
        choose(line);
    else if (c == u"answer")
        answer(line);
    else if (c == u"close")
        closeWindow(line);
    else if (c == u"screenshot")
        screenshot(line);
    else if (c == u"expect")
        expect(line);
    else if (c == u"popup")
        popup(line);
    else
        fail(line, QStringLiteral("unknown command"));
}

// login company=N shop=N user=N date=yyyy-MM-dd [caption=TEXT]
void ScriptRunner::login(const ScriptLine &line)
{
    // The process date defaults to today at midnight unless a date= argument is given.
    auto component = createObject<clsShopClearing>(ProgId::ShopClearing);
    component->adocon = m_settings.connection;
    component->strMsgboxCaption = m_settings.caption;
    component->dtProcessDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    for (const QString &arg : line.args) {
        // An argument with no '=' gives eq = -1; left(-1) returns the whole string, so "company"
        // alone has an empty value, fails toInt and is a bad login value.
        const qsizetype eq = arg.indexOf(u'=');
        const QString key = arg.left(eq).toLower();
        const QString value = eq < 0 ? QString() : arg.mid(eq + 1);
        bool ok = true;
        if (key == u"company")
            component->intCompanyID = value.toInt(&ok);
        else if (key == u"shop")
            component->intShopID = value.toInt(&ok);
        else if (key == u"user")
            component->intUserID = value.toInt(&ok);
        else if (key == u"caption")
            component->strMsgboxCaption = value;
        else if (key == u"date") {
            // A full "yyyy-MM-dd HH:mm:ss" stamp is tried first, then a plain date at midnight; an
            // invalid result fails the line.
            QDateTime date = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!date.isValid())
                date = QDateTime(QDate::fromString(value, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
            ok = date.isValid();
            component->dtProcessDate = date;
        } else
            ok = false;
        if (!ok) {
            fail(line, QStringLiteral("bad login value \"%1\"").arg(arg));
            return;
        }
    }
    moduleContext().applicationFolder = m_settings.applicationFolder;
    // Kept in the runner so the component outlives this call; the pass is counted before opening,
    // because Show may block for the rest of the script.
    m_component = component;
    pass();
    // Returns when the browse window closes; the script goes on inside it meanwhile.
    if (m_settings.openModule)
        m_settings.openModule(*component);
    else
        component->Show();
}

void ScriptRunner::click(const ScriptLine &line, bool twice)
{
    if (line.args.isEmpty()) {
        fail(line, QStringLiteral("needs a control name"));
        return;
    }
    QWidget *w = control(line, line.args[0]);
    if (!w)
        return;
    if (!w->isEnabled() || !w->isVisible()) {
        // When the control is both disabled and hidden, "disabled" is reported.
        fail(line, QStringLiteral("%1 is %2").arg(line.args[0], w->isEnabled() ? QStringLiteral("hidden") : QStringLiteral("disabled")));
        return;
    }
    // A view is clicked at the centre of its current cell, or at (5,5) in the viewport when there
    // is none.
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        const QModelIndex index = view->currentIndex();
        const QPoint where = index.isValid() ? view->visualRect(index).center() : QPoint(5, 5);
        simulateClick(view->viewport(), where, twice);
        return;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        // A button's click() emits its signals without mouse events, so "dblclick" on a button
        // clicks it once.
        button->click();
        return;
    }
    // Any other control gets a simulated mouse click at its centre.
    simulateClick(w, w->rect().center(), twice);
}

// type CONTROL "text": typed key by key, so the window's key handlers see every stroke.
void ScriptRunner::typeText(const ScriptLine &line)
{
    if (line.args.size() != 2) {
        fail(line, QStringLiteral("needs a control name and a text"));
        return;
    }
    if (QWidget *w = control(line, line.args[0])) {
        // Focus is set first, so the simulated keystrokes go to this control.
        w->setFocus();
        simulateTyping(w, line.args[1]);
    }
}

// settext CONTROL "text": puts the text in at once, as a paste would.
void ScriptRunner::setText(const ScriptLine &line)
{
    if (line.args.size() != 2) {
        fail(line, QStringLiteral("needs a control name and a text"));
        return;
    }
    QWidget *w = control(line, line.args[0]);
    if (!w)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setFocus();
        // selectAll followed by insert replaces any existing text instead of adding to it; only
        // line edits are accepted.
        edit->selectAll();
        edit->insert(line.args[1]);
    } else {
        fail(line, QStringLiteral("%1 does not take text").arg(line.args[0]));
    }
}

// key CONTROL KEYS: e.g. Enter, Esc, Tab, Delete, F10, Ctrl+D, Ctrl+Return.
void ScriptRunner::pressKey(const ScriptLine &line)
{
    if (line.args.size() != 2) {
        fail(line, QStringLiteral("needs a control name and a key"));
        return;
    }
    QWidget *w = control(line, line.args[0]);
    if (!w)
        return;
    QString keyText = line.args[1];
    // "Ctrl+Enter" becomes "Ctrl+Return", the name QKeySequence parses.
    keyText.replace(QStringLiteral("Enter"), QStringLiteral("Return"), Qt::CaseInsensitive);
    const QKeySequence sequence(keyText);
    // Only the first key of a sequence is pressed: "Ctrl+D, X" sends Ctrl+D.
    if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown) {
        fail(line, QStringLiteral("unknown key \"%1\"").arg(line.args[1]));
        return;
    }
    const QKeyCombination combination = sequence[0];
    QWidget *target = w;
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        target = view;
    target->setFocus();
    const Qt::Key key = combination.key();
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // The character the key types, as a keyboard reports it (none with Ctrl or Alt).
    QString text;
    // With Ctrl or Alt held the key carries no text, as on a real keyboard.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            text = QStringLiteral("\r");
        else if (key == Qt::Key_Escape)
            text = QString(QChar(27));
        else if (key == Qt::Key_Tab)
            text = QStringLiteral("\t");
        else if (key == Qt::Key_Backspace)
            text = QString(QChar(8));
        else if (key == Qt::Key_Space)
            text = QStringLiteral(" ");
        else if (key < 0x1000000) {
            // Below 0x1000000, a Qt::Key value is the key's Unicode code point; Key_A (0x41) gives
            // "A", lowered to "a" unless Shift is held.
            text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&key), 1);
            if (!(modifiers & Qt::ShiftModifier))
                text = text.toLower();
        }
    }
    simulateKey(target, key, modifiers, text);
}

// pick CONTROL N: makes grid row N (data rows from 1) or list item N (from 1) current,
// as a click on it would.
void ScriptRunner::pick(const ScriptLine &line)
{
    // The number goes through readInt, so a hex row such as 0x2 is accepted.
    if (line.args.size() != 2 || !readInt(line.args[1])) {
        fail(line, QStringLiteral("needs a control name and a row number"));
        return;
    }
    QWidget *w = control(line, line.args[0]);
    if (!w)
        return;
    const int n = *readInt(line.args[1]);
    auto *view = qobject_cast<QAbstractItemView *>(w);
    if (FlexGrid *grid = gridOf(w)) {
        // Grid rows run from fixedRows to rows-1: with 1 fixed row and 5 rows, 1 to 4 are valid.
        if (n < grid->fixedRows() || n >= grid->rows()) {
            fail(line, QStringLiteral("the grid has no row %1").arg(n));
            return;
        }
    } else if (ListView *list = listOf(w)) {
        if (n < 1 || n > list->itemCount()) {
            fail(line, QStringLiteral("the list has no item %1").arg(n));
            return;
        }
    } else {
        fail(line, QStringLiteral("%1 is neither a grid nor a list").arg(line.args[0]));
        return;
    }
    // view is non-null here, because gridOf and listOf succeed only for item views.
    const QModelIndex index = pickIndex(view, n);
    // Scrolling first puts the cell inside the viewport, so the click lands on it.
    view->scrollTo(index);
    simulateClick(view->viewport(), view->visualRect(index).center());
}

// choose CONTROL "entry": picks the combo entry with that text.
void ScriptRunner::choose(const ScriptLine &line)
{
    if (line.args.size() != 2) {
        fail(line, QStringLiteral("needs a control name and an entry"));
        return;
    }
    QWidget *w = control(line, line.args[0]);
    if (!w)
        return;
    auto *combo = qobject_cast<QComboBox *>(w);
    if (!combo) {
        fail(line, QStringLiteral("%1 is not a combo box").arg(line.args[0]));
        return;
    }
    // findText matches the exact, case-sensitive text of the entry.
    const int index = combo->findText(line.args[1]);
    if (index < 0) {
        fail(line, QStringLiteral("%1 has no entry \"%2\"").arg(line.args[0], line.args[1]));
        return;
    }
    // As the user chooses: the list opened, the entry made current in it, Enter pressed.
    combo->setFocus();
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    list->setCurrentIndex(combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex()));
    simulateKey(list, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // The popup is hidden only if the Return press did not already close it.
    if (combo->view()->isVisible())
        combo->hidePopup();
    // The closed list hands the activation back to the combo's window, as it does on screen.
    if (QWidget *window = combo->window(); window != QApplication::activeWindow()) {
        window->activateWindow();
        combo->setFocus();
    }
    // Catches a combo whose handlers refused or undid the choice.
    if (combo->currentIndex() != index)
        fail(line, QStringLiteral("%1 did not take the entry \"%2\"").arg(line.args[0], line.args[1]));
}

// answer Yes|No|Cancel|OK: the answer to the next message box.
void ScriptRunner::answer(const ScriptLine &line)
{
    // More or fewer than one argument also gives 0 and fails.
    const int code = line.args.size() == 1 ? answerCode(line.args[0]) : 0;
    if (code == 0) {
        fail(line, QStringLiteral("needs one of Yes, No, Cancel, OK"));
        return;
    }
    // Queued for the next message box, shown by this or a later line.
    m_boxes->enqueue(code);
}

// close: closes the active window as its close box would.
void ScriptRunner::closeWindow(const ScriptLine &line)
{
    QWidget *window = activeWindow();
    if (!window) {
        fail(line, QStringLiteral("no window is open"));
        return;
    }
    // A close event, which the window's handler may refuse, leaving it open.
    window->close();
}

void ScriptRunner::screenshot(const ScriptLine &line)
{
    // With a second argument the last visible top-level widget with that object name is taken,
    // whether or not it is in front.
    QWidget *window = activeWindow();
    // A second argument names a window that is open but not in front (the text viewer and
    // the preview stay open beside the browse window).
    if (line.args.size() == 2) {
        window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == line.args[1])
                window = w;
    }
    if (line.args.isEmpty() || line.args.size() > 2 || !window) {
        fail(line, QStringLiteral("needs a file name and an open window"));
        return;
    }
    // A relative name resolves against the script folder; an absolute path is kept as it is.
    const QString path = QDir(m_settings.scriptFolder).absoluteFilePath(expand(line.args[0]));
    if (!window->grab().save(path, "PNG"))
        fail(line, QStringLiteral("cannot write %1").arg(path));
}

void ScriptRunner::expect(const ScriptLine &line)
{
    const QStringList &a = line.args;
    // With no arguments this is empty and ends in "unknown check".
    const QString what = a.value(0).toLower();
    auto check = [&](bool ok, const QString &actual) {
        if (ok)
            pass();
        else
            fail(line, QStringLiteral("found \"%1\"").arg(actual));
    };
    // The count includes the check word, so the message gives one less: needs(3) reports "expects
    // 2 arguments".
    auto needs = [&](int count) {
        if (a.size() == count)
            return true;
        fail(line, QStringLiteral("expects %1 arguments").arg(count - 1));
        return false;
    };

    if (what == u"text") {
        if (!needs(3))
            return;
        if (QWidget *w = control(line, a[1])) {
            const auto text = controlText(w);
            if (!text)
                fail(line, QStringLiteral("%1 shows no text").arg(a[1]));
            else
                check(*text == a[2], *text);
        }
    } else if (what == u"enabled" || what == u"visible" || what == u"checked") {
        if (!needs(3))
            return;
        const auto expected = readBool(a[2]);
        // The control is looked up only for a valid boolean, so a bad value fails the line once,
        // not twice.
        QWidget *w = expected ? control(line, a[1]) : nullptr;
        if (!expected) {
            fail(line, QStringLiteral("needs true or false"));
        } else if (w) {
            bool actual = false;
            if (what == u"enabled")
                actual = w->isEnabled();
            else if (what == u"visible")
                actual = w->isVisible();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                actual = button->isChecked();
            check(actual == *expected, actual ? QStringLiteral("true") : QStringLiteral("false"));
        }
    } else if (what == u"caption") {
        if (!needs(2))
            return;
        QWidget *window = activeWindow();
        check(window && window->windowTitle() == a[1], window ? window->windowTitle() : QString());
    } else if (what == u"focus") {
        if (!needs(2))
            return;
        QWidget *focus = QApplication::focusWidget();
        check(focus && focus->objectName() == a[1], focus ? focus->objectName() : QString());
    } else if (what == u"cell" || what == u"color") {
        if (!needs(5))
            return;
        QWidget *w = control(line, a[1]);
        const auto row = readInt(a[2]);
        const auto col = readInt(a[3]);
        if (!w)
            return;
        if (!row || !col) {
            fail(line, QStringLiteral("needs a row and a column number"));
            return;
        }
        // Rows and columns are grid coordinates including the fixed rows; colors are compared as
        // numbers, so a hex value such as 0xFF matches 255.
        if (FlexGrid *grid = gridOf(w)) {
            if (what == u"cell") {
                const QString text = grid->textMatrix(*row, *col);
                check(text == a[4], text);
            } else {
                const auto expected = readInt(a[4]);
                const qint32 color = grid->cellForeColorAt(*row, *col);
                check(expected && color == *expected, QString::number(color));
            }
        } else if (ListView *list = listOf(w)) {
            // Column 0 is the item's own text and later columns its sub-items; "color" against a
            // list always fails, since only "cell" can pass.
            const QString text = *col == 0 ? list->itemText(*row) : list->subItem(*row, *col);
            check(what == u"cell" && text == a[4], text);
        } else {
            fail(line, QStringLiteral("%1 is neither a grid nor a list").arg(a[1]));
        }
    } else if (what == u"rows") {
        if (!needs(3))
            return;
        QWidget *w = control(line, a[1]);
        if (!w)
            return;
        // -1 stays when the control is neither a grid nor a list, so the check fails with found
        // "-1".
        int count = -1;
        if (FlexGrid *grid = gridOf(w))
            count = grid->rows();
        else if (ListView *list = listOf(w))
            count = list->itemCount();
        check(QString::number(count) == a[2], QString::number(count));
    } else if (what == u"current") {
        if (!needs(3))
            return;
        QWidget *w = control(line, a[1]);
        if (!w)
            return;
        // -1 likewise when the control is neither a grid nor a list.
        int current = -1;
        if (FlexGrid *grid = gridOf(w))
            current = grid->row();
        else if (ListView *list = listOf(w))
            current = list->selectedIndex();
        check(QString::number(current) == a[2], QString::number(current));
    } else if (what == u"message") {
        if (!needs(2))
            return;
        check(m_boxes->lastText() == a[1], m_boxes->lastText());
    } else if (what == u"fileline") {
        if (!needs(4))
            return;
        const auto number = readInt(a[2]);
        QFile file(QDir(m_settings.scriptFolder).absoluteFilePath(expand(a[1])));
        if (!number || !file.open(QIODevice::ReadOnly)) {
            fail(line, QStringLiteral("cannot read line %1 of %2").arg(a[2], file.fileName()));
            return;
        }
        const QList<QByteArray> lines = file.readAll().split('\n');
        QString text = *number >= 1 && *number <= lines.size() ? QString::fromLocal8Bit(lines[*number - 1]) : QString();
        if (text.endsWith(u'\r'))
            text.chop(1);
        check(text == a[3], text);
    } else if (what == u"sql") {
        if (!needs(3))
            return;
        // A check only reads: whatever the statement changes is rolled back.
        QString value;
        {
            // Only the first field of the first row is compared; an empty result reads as "(no
            // row)".
            TransactionGuard readOnly(*m_settings.connection);
            auto result = m_settings.connection->open(a[1]);
            value = result->eof() ? QStringLiteral("(no row)") : result->field(0).toString();
            result->close();
        }
        check(value == a[2], value);
    } else if (what == u"toprow" || what == u"selcolor") {
        if (!needs(3))
            return;
        QWidget *w = control(line, a[1]);
        if (!w)
            return;
        FlexGrid *grid = gridOf(w);
        const auto expected = readInt(a[2]);
        if (!grid || !expected) {
            fail(line, QStringLiteral("needs a grid and a number"));
            return;
        }
        const qint32 actual = what == u"toprow" ? grid->topRow() : grid->foreColorSel();
        check(actual == *expected, QString::number(actual));
    } else if (what == u"selection") {
        if (!needs(6))
            return;
        QWidget *w = control(line, a[1]);
        if (!w)
            return;
        FlexGrid *grid = gridOf(w);
        if (!grid) {
            fail(line, QStringLiteral("%1 is not a grid").arg(a[1]));
            return;
        }
        // Compared with arguments 2 to 5 joined by single blanks: current row, current column, end
        // row and end column of the selection.
        const QString actual = QStringLiteral("%1 %2 %3 %4").arg(grid->row()).arg(grid->col()).arg(grid->rowSel()).arg(grid->colSel());
        check(actual == a.mid(2).join(u' '), actual);
    } else if (what == u"colwidth") {
        if (!needs(4))
            return;
        QWidget *w = control(line, a[1]);
        if (!w)
            return;
        FlexGrid *grid = gridOf(w);
        const auto col = readInt(a[2]);
        const auto expected = readInt(a[3]);
        // The column must lie within 0 to cols-1; widths are compared in the grid's own units.
        if (!grid || !col || !expected || *col < 0 || *col >= grid->cols()) {
            fail(line, QStringLiteral("needs a grid, one of its columns and a width in twips"));
            return;
        }
        check(grid->colWidth(*col) == *expected, QString::number(grid->colWidth(*col)));
    } else if (what == u"size") {
        if (!needs(3))
            return;
        QWidget *window = activeWindow();
        const auto width = readInt(a[1]);
        const auto height = readInt(a[2]);
        if (!window || !width || !height) {
            fail(line, QStringLiteral("needs an open window, a width and a height"));
            return;
        }
        // The active window's size in pixels, compared exactly.
        check(window->width() == *width && window->height() == *height,
              QStringLiteral("%1 %2").arg(window->width()).arg(window->height()));
    } else if (what == u"error") {
        // "error none" takes two arguments; the full form takes form, routine and number, and
        // compares them with the last error recorded.
        const QList<TrackedError> errors = clsFaultKit::recentErrors();
        if (a.size() == 2 && a[1].compare(u"none", Qt::CaseInsensitive) == 0) {
            check(errors.isEmpty(), errors.isEmpty() ? QString()
                                                     : QStringLiteral("%1 %2 %3").arg(errors.last().formName,
                                                                                      errors.last().routineName)
                                                           .arg(errors.last().number));
            return;
        }
        if (!needs(4))
            return;
        if (errors.isEmpty()) {
            fail(line, QStringLiteral("no error was reported"));
            return;
        }
        const TrackedError &last = errors.last();
        check(last.formName == a[1] && last.routineName == a[2] && QString::number(last.number) == a[3],
              QStringLiteral("%1\" \"%2\" \"%3").arg(last.formName, last.routineName).arg(last.number));
    } else if (what == u"closed") {
        if (!needs(1))
            return;
        QStringList open;
        // Popups and tooltips are left out; each remaining visible window is named by its object
        // name, or by its title when it has none.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
                open.append(w->objectName().isEmpty() ? w->windowTitle() : w->objectName());
        check(open.isEmpty(), open.join(u", "));
    } else {
        fail(line, QStringLiteral("unknown check \"%1\"").arg(a.value(0)));
    }
}

} // namespace dmgclr::host
