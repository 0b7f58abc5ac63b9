/*
 * Turns what reaches a tool window, hot keys and calls with JSON arguments, into bus events and
 * plain values. Bad or missing arguments give a neutral value, -1 or an empty string, instead of
 * an exception. The language reload is started as guarded work of its own.
 */
#include "core/base_window_bloc.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/i18n.h"

namespace ToolWindowRules {

void forwardHotkey(HotKeyEnum action)
{
    switch (action) {
    case HotKeyEnum::close_dialog:
        sendEvent(CloseSubWindow{});
        break;
    case HotKeyEnum::generate:
        sendEvent(HotkeyGenerate{});
        break;
    case HotKeyEnum::advanced:
        sendEvent(HotkeyAdvance{});
        break;
    default:
        break;
    }
}

int targetWindowId(const std::optional<Json> &arguments)
{
    if (!arguments || !arguments->is_object())
        return -1;
    auto it = arguments->find("windowId");
    // The type is checked before get(), which throws on a text: "3" in quotes gives -1.
    if (it == arguments->end() || !it->is_number_integer())
        return -1;
    return it->get<int>();
}

QString languageOf(const std::optional<Json> &arguments)
{
    if (!arguments || !arguments->is_object())
        return {};
    auto it = arguments->find("lang");
    if (it == arguments->end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

std::function<void(const QString &lang)> reloaderOf(std::shared_ptr<I18N> texts)
{
    if (!texts)
        return {};
    // The capture shares ownership, so the texts live at least as long as the returned function.
    return [texts](const QString &lang) {
        ErrorGuard::spawn("change_lang", [texts, lang]() { return texts->reloadLang(lang); });
    };
}

} // namespace ToolWindowRules
