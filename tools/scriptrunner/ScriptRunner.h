#pragma once

#include "scriptrunner/ScriptParser.h"

#include "database/Database.h"

#include <QObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QWidget;

namespace dmgclr {
class ScriptedMessageBoxes;
class clsShopClearing;
}

namespace dmgclr::host {

// Runs an acceptance script against the module, headless: it logs in, drives the windows by
// their control names and checks what they show. Steps run from the event loop, so a step
// that opens a modal window leaves the script running inside that window. Every failed check
// prints one line naming the script line; the run ends with "N passed, N failed".
class ScriptRunner : public QObject {
    Q_OBJECT
public:
    struct Settings {
        std::shared_ptr<Connection> connection;
        QString applicationFolder;
        QString scriptFolder;
        QString caption = QStringLiteral("Damage Clearing for Shop");
        // What "login" opens once the log-in is set: by default the module's component,
        // created by ProgID and shown. Tests of the runner put a window of their own here.
        std::function<void(clsShopClearing &)> openModule;
    };

    ScriptRunner(QVector<ScriptLine> lines, Settings settings, QObject *parent = nullptr);
    ~ScriptRunner() override;

    // Runs the whole script in the application's event loop; answers the process exit code
    // (0 when every check passed and no line failed).
    int run();

    int passed() const { return m_passed; }
    int failed() const { return m_failed; }
    // The failure lines printed so far.
    const QStringList &failures() const { return m_failures; }

    // Reads a script file and runs it; a file that cannot be read is one failure.
    static int runFile(const QString &path, Settings settings);

private:
    void scheduleNext(int delayMs = 0);
    void step();
    bool settled() const;
    void execute(const ScriptLine &line);
    void finish();
    void closeAllWindows();

    void pass();
    void fail(const ScriptLine &line, const QString &message);
    void checkUnansweredBoxes(const ScriptLine &line);

    QWidget *activeWindow() const;
    QWidget *control(const ScriptLine &line, const QString &name);
    QString expand(const QString &text) const;

    // Commands.
    void login(const ScriptLine &line);
    void click(const ScriptLine &line, bool twice);
    void typeText(const ScriptLine &line);
    void setText(const ScriptLine &line);
    void pressKey(const ScriptLine &line);
    void pick(const ScriptLine &line);
    void choose(const ScriptLine &line);
    void answer(const ScriptLine &line);
    void closeWindow(const ScriptLine &line);
    void screenshot(const ScriptLine &line);
    void expect(const ScriptLine &line);
    // popup NAME "entry" (ScriptRunnerPopup.cpp)
    void popup(const ScriptLine &line);

    QVector<ScriptLine> m_lines;
    Settings m_settings;
    int m_next = 0;
    int m_openSteps = 0;     // steps whose call has not returned yet (blocked in a modal window)
    int m_waitedMs = 0;
    int m_activationWaitMs = 0;
    QList<QPointer<QWidget>> m_activatedWindows; // windows seen active at least once
    int m_passed = 0;
    int m_failed = 0;
    bool m_finishing = false;
    QStringList m_failures;
    std::unique_ptr<ScriptedMessageBoxes> m_boxes;
    int m_boxesSeen = 0;
    std::shared_ptr<clsShopClearing> m_component;
};

} // namespace dmgclr::host
