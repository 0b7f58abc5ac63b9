#pragma once

#include "core/base_bloc.h"
#include "core/window_links.h"

#include <QString>

#include <functional>
#include <memory>

class I18N;

// The state of a tool-window page: it knows its window.
class BaseWindowState : public IState {
public:
    std::shared_ptr<IWindowHandle> windowController;
};

// Pure rules of tool-window page logic, kept out of the template.
namespace ToolWindowRules {

// The bus event a hot key turns into inside a tool window: close_dialog, generate and advanced;
// every other action does nothing there.
void forwardHotkey(HotKeyEnum action);

// The window a call is addressed to: the "windowId" of map arguments, -1 when there is none.
int targetWindowId(const std::optional<Json> &arguments);

// The "lang" of a "change_lang" call, empty when missing.
QString languageOf(const std::optional<Json> &arguments);

// Reloads the window's texts in a language, on a later turn; nothing without texts.
std::function<void(const QString &lang)> reloaderOf(std::shared_ptr<I18N> texts);

} // namespace ToolWindowRules

// The base of tool-window page logic: hot keys become page events. enableToolWindowRules() adds
// the rules every real tool page follows (language change, focus request, closing through the
// main window); the developer test page leaves them out.
template<typename State>
class BaseWindowBloc : public BaseBloc<State> {
    static_assert(std::is_base_of_v<BaseWindowState, State>);

public:
    using LanguageReloader = std::function<void(const QString &lang)>;
    // Asked once the main window agreed to close this one: true lets the window close now. A
    // window with something of its own open (a dialog, a running generation) deals with that
    // first, or keeps the window.
    using CloseHook = std::function<QCoro::Task<bool>()>;

    explicit BaseWindowBloc(std::unique_ptr<State> initial)
        : BaseBloc<State>(std::move(initial))
    {
        this->template registerEvent<OnHotkeyEvent>([](const OnHotkeyEvent &event) {
            ToolWindowRules::forwardHotkey(event.action);
        });
    }

protected:
    void setCloseHook(CloseHook hook) { m_closeHook = std::move(hook); }

    void enableToolWindowRules(int windowId, std::shared_ptr<IMainWindowLink> mainWindow,
                               LanguageReloader reloadLang)
    {
        this->template registerEvent<OnMultiWindowEvent>(
            [this, windowId, reloadLang](const OnMultiWindowEvent &event) {
                if (ToolWindowRules::targetWindowId(event.arguments) != windowId)
                    return;
                if (event.method == QLatin1String("change_lang")) {
                    if (reloadLang)
                        reloadLang(ToolWindowRules::languageOf(event.arguments));
                    this->refresh();
                } else if (event.method == QLatin1String("sub_window_focus")) {
                    if (auto controller = this->state().windowController)
                        controller->focus();
                }
            });
        this->template registerEvent<CloseSubWindow>([this, windowId, mainWindow](const CloseSubWindow &) {
            if (!mainWindow)
                return;
            auto alive = this->lifeline();
            ErrorGuard::spawn("close tool window", [this, alive, windowId, mainWindow]() -> QCoro::Task<> {
                const QString answer = co_await mainWindow->closeSubWindowWindowId(windowId);
                // The page may have gone while the main window was answering.
                if (!alive || answer != QString::number(windowId))
                    co_return;
                if (const CloseHook hook = m_closeHook) {
                    const bool closing = co_await hook();
                    if (!alive || !closing)
                        co_return;
                }
                if (auto controller = this->state().windowController)
                    controller->close();
            });
        });
    }

private:
    CloseHook m_closeHook;
};
