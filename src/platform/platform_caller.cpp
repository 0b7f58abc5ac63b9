/*
 * Turns the native side's named events into program actions. hasCaller accepts a call only when
 * its name is in eventNames(), then handleResp dispatches it: focus and network changes are sent
 * on as events, splash texts go to the reporter, and a back press pops a page or leads to the quit
 * dialog. m_quitDialogShowing stays set while that dialog is awaited, so repeated presses don't
 * stack dialogs.
 */
#include "platform/platform_caller.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "platform/ad_splash_reporter.h"
#include "platform/back_navigator.h"
#include "platform/platform_dialogs.h"

#include <QStringList>

namespace {

const QStringList &eventNames()
{
    static const QStringList names{QStringLiteral("onBackPressed"), QStringLiteral("onWindowFocusChanged"),
                                   QStringLiteral("onNetworkChangeListener"),
                                   QStringLiteral("showADSplashViewLogCallback"),
                                   QStringLiteral("showADSplashViewCallback")};
    return names;
}

} // namespace

PlatformCaller::PlatformCaller(Collaborators collaborators)
    : m_collaborators(std::move(collaborators))
{
}

// False lets the messenger go on and try the call as a callback reply. A new event needs its name
// in eventNames() as well as a branch in handleResp, or it is refused here.
bool PlatformCaller::hasCaller(const QString &method, const QString &text)
{
    if (!eventNames().contains(method))
        return false;
    handleResp(method, text);
    return true;
}

void PlatformCaller::handleResp(const QString &method, const QString &text)
{
    if (method == QLatin1String("onBackPressed")) {
        onBackPressed();
    } else if (method == QLatin1String("onWindowFocusChanged")) {
        LogX::d(QStringLiteral("窗口焦点变化监听，是否有焦点：") + text);
        sendEvent(OnFocusEvent{text == QLatin1String("1")});
    } else if (method == QLatin1String("onNetworkChangeListener")) {
        LogX::d(QStringLiteral("网络状态变化监听，是否有网络：")
                + QLatin1String(text == QLatin1String("1") ? "true" : "false"));
        // Text that doesn't parse as JSON sends no event. The state itself is only logged, not put
        // into the event.
        if (JsonReader::readText(text.toUtf8()).value.is_discarded())
            return;
        sendEvent(GlobalNetworkStateEvent{});
    } else if (method == QLatin1String("showADSplashViewLogCallback")) {
        if (m_collaborators.adSplash)
            m_collaborators.adSplash->showADSplashViewLogCallback(text);
    } else if (method == QLatin1String("showADSplashViewCallback")) {
        if (m_collaborators.adSplash)
            m_collaborators.adSplash->showADSplashViewCallback(text);
    }
}

void PlatformCaller::onBackPressed()
{
    BackNavigator *navigator = m_collaborators.navigator.get();
    if (!navigator || !navigator->hasOpenedRoute())
        return;
    // While loading shows, the press is swallowed before the pop check, so no page leaves under
    // it.
    if (navigator->isLoadingShowing())
        return;
    if (navigator->canPop()) {
        navigator->pop();
        return;
    }
    if (!m_quitDialogShowing)
        askToQuit();
    LogX::d(QStringLiteral("not pop"));
}

void PlatformCaller::askToQuit()
{
    if (!m_collaborators.dialogs)
        return;
    m_quitDialogShowing = true;
    // Weak, so an open dialog doesn't keep this caller alive. The caller must be owned by a
    // shared_ptr: otherwise this pointer is empty and the flag is never cleared.
    std::weak_ptr<PlatformCaller> weak = weak_from_this();
    std::shared_ptr<PlatformDialogs> dialogs = m_collaborators.dialogs;
    ErrorGuard::spawn("quit dialog", [weak, dialogs]() -> QCoro::Task<> {
        DialogChoice choice = DialogChoice::Dismissed;
        try {
            choice = co_await dialogs->showQuitDialog(LangKey::signout, LangKey::confirm_exist, LangKey::cancel,
                                                      LangKey::quit);
        } catch (...) {
            // A failed dialog must release the flag too, before the error travels on to
            // ErrorGuard.
            if (const std::shared_ptr<PlatformCaller> self = weak.lock())
                self->m_quitDialogShowing = false;
            throw;
        }
        const std::shared_ptr<PlatformCaller> self = weak.lock();
        if (!self)
            co_return;
        if (choice == DialogChoice::Right && self->m_collaborators.quitApplication)
            self->m_collaborators.quitApplication();
        // A dialog closed without a button clears the flag too: left set, no later back press
        // would ever ask again.
        self->m_quitDialogShowing = false;
    });
}
