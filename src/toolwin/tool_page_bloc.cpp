/*
 * Sets up the rules and events of a tool window's page. Init and refresh events both end in a new
 * clone of the state, which makes the page redraw.
 */
#include "toolwin/tool_page_bloc.h"

#include "core/error_guard.h"
#include "core/i18n.h"

ToolPageBloc::ToolPageBloc(std::unique_ptr<ToolPageState> initial, std::shared_ptr<IMainWindowLink> mainWindow,
                           std::shared_ptr<I18N> texts)
    : BaseWindowBloc<ToolPageState>(std::move(initial))
{
    // Read from state() because initial was moved into the base class.
    const int windowId = state().windowId;
    LanguageReloader reload;
    if (texts) {
        // The task captures the language service and not the bloc, so it does not depend on the
        // bloc's life. Without a service, reload stays empty.
        reload = [texts](const QString &lang) {
            ErrorGuard::spawn("change_lang", [texts, lang]() { return texts->reloadLang(lang); });
        };
    }
    enableToolWindowRules(windowId, std::move(mainWindow), std::move(reload));
    // The reload ends by posting UpdateLang; the page redraws with the new tables then.
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
    on<ToolPageInitEvent>([this](const ToolPageInitEvent &) {
        current().viewStat = ViewStat::INITED;
        emitClone();
    });
    on<ToolPageRefreshEvent>([this](const ToolPageRefreshEvent &) { emitClone(); });
}

void ToolPageBloc::refresh()
{
    add(ToolPageRefreshEvent{});
}
