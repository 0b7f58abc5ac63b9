/*
 * Turns the invitation screen's events into state copies and an awaited bind request. The view
 * keeps the typed code in the state's shared text controller, and a confirm event makes check()
 * read it from there. The outcome leaves through the collaborators, as a page change or a toast.
 */
#include "account/invite_bloc.h"

#include "core/json.h"

namespace {

std::unique_ptr<InviteState> initialInviteState(RouteSettings settings)
{
    auto state = std::make_unique<InviteState>();
    state->routeSettings = std::move(settings);
    return state;
}

} // namespace

InviteBloc::InviteBloc(RouteSettings settings, Collaborators collaborators)
    : BaseBloc<InviteState>(initialInviteState(std::move(settings)))
    , m_with(std::move(collaborators))
{
    on<InviteInitEvent>([this](const InviteInitEvent &) {
        current().viewStat = ViewStat::INITED;
        emitClone();
    });
    on<InviteRefreshEvent>([this](const InviteRefreshEvent &) { emitClone(); });
    on<CheckInvitationCodeEvent>([this](const CheckInvitationCodeEvent &) { return check(); });
}

void InviteBloc::refresh()
{
    add(InviteRefreshEvent{});
}

QCoro::Task<> InviteBloc::check()
{
    if (m_checking)
        co_return;
    const QString code = state().inviteCodeController->text().trimmed();
    if (code.isEmpty()) {
        m_with.centreToastLang(LangKey::invite_code_hint);
        co_return;
    }
    m_checking = true;
    // Taken before the wait: the bloc may be gone when the answer comes, and then no member,
    // m_checking included, may be touched.
    const Lifeline alive = lifeline();
    const BaseResponse<Json> answer = co_await m_with.checkInvitation(code);
    if (!alive)
        co_return;
    // Cleared on success and failure alike, so a refused code can be tried again.
    m_checking = false;
    if (answer.isOK()) {
        m_with.openMainPage();
        co_return;
    }
    // A request that brought no envelope has only a stand-in message ("res is null"): the user is
    // told a network failure instead, unless the request layer told one.
    if (!answer.broughtNoEnvelope())
        m_with.centreToast(answer.msg.value_or(QString()));
    else if (!answer.failureToasted)
        m_with.centreToastLang(LangKey::net_error_try);
}

#include "moc_invite_bloc.cpp"
