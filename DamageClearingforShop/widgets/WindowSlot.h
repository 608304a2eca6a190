#pragma once

// One window of the module that exists at most once per thread: created (and so loaded) on
// first use after an unload, as the windows of the suite are. Each window's own folder keeps
// its slot, so a window opens the windows below it without a registry that knows them all.

#include <QPointer>
#include <QWidget>

#include <utility>

namespace dmgclr {

template <class Window>
class WindowSlot {
public:
    // The window, created with these arguments when it is not loaded.
    template <class... Args>
    Window &load(Args &&...args)
    {
        if (!m_window)
            m_window = new Window(std::forward<Args>(args)...);
        return *m_window;
    }

    // The window if it is loaded, else nullptr.
    Window *loaded() const { return m_window.data(); }

    void unload() { delete m_window.data(); }

    // Unloads a window that may still be inside its own event handler: it is hidden now and
    // goes once control returns to the event loop.
    void unloadLater()
    {
        Window *window = m_window.data();
        m_window.clear();
        if (window) {
            window->hide();
            window->deleteLater();
        }
    }

private:
    QPointer<Window> m_window;
};

} // namespace dmgclr
