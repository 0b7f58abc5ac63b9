/*
 * Maps the settings screen's events to callbacks that open windows, show the language dialog or
 * sign out. The init and refresh events change no more than the view status; they emit a state
 * copy so that the view renders again.
 */
#include "account/settings_bloc.h"

namespace {

std::unique_ptr<SettingsState> initialSettingsState(RouteSettings settings)
{
    auto state = std::make_unique<SettingsState>();
    state->routeSettings = std::move(settings);
    return state;
}

} // namespace

SettingsBloc::SettingsBloc(RouteSettings settings, Collaborators collaborators)
    : BaseBloc<SettingsState>(initialSettingsState(std::move(settings)))
    , m_with(std::move(collaborators))
{
    on<SettingsInitEvent>([this](const SettingsInitEvent &) {
        current().viewStat = ViewStat::INITED;
        emitClone();
    });
    on<SettingsRefreshEvent>([this](const SettingsRefreshEvent &) { emitClone(); });
    on<SignOutEvent>([this](const SignOutEvent &) { signOut(); });
    on<ChangeLangEvent>([this](const ChangeLangEvent &) { m_with.showLanguageDialog(); });
    on<PSSettingEvent>([this](const PSSettingEvent &) { return m_with.launchWindow(EnumWindow::PS_SETTING); });
    on<HotkeyEvent>([this](const HotkeyEvent &) { return m_with.launchWindow(EnumWindow::HOTKEY); });
    on<TestEvent>([this](const TestEvent &) { return m_with.launchWindow(EnumWindow::TEST); });
    // A language change brings no new state: the refresh only makes the view ask for its texts
    // again.
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
}

void SettingsBloc::refresh()
{
    add(SettingsRefreshEvent{});
}

void SettingsBloc::signOut()
{
    // Comes first, so the login route opens after the account's sign-out call has returned.
    m_with.signOut();
    m_with.openLogin();
}

#include "moc_settings_bloc.cpp"
