#pragma once

#include "account/invite_events.h"
#include "account/invite_state.h"
#include "core/base_bloc.h"
#include "core/json_fwd.h"
#include "core/lang_key.h"
#include "net/base_response.h"

#include <qcoro/qcorotask.h>

#include <functional>

// The invitation screen's logic: binds the typed code to the logged-in account and, once the
// backend took it, replaces the invitation route with the main page.
class InviteBloc : public BaseBloc<InviteState> {
    Q_OBJECT
public:
    struct Collaborators {
        std::function<QCoro::Task<BaseResponse<Json>>(QString code)> checkInvitation;
        // Replaces the invitation route with the main page.
        std::function<void()> openMainPage;
        std::function<void(const QString &text)> centreToast;
        std::function<void(LangKey key)> centreToastLang;
    };

    InviteBloc(RouteSettings settings, Collaborators collaborators);

    void refresh() override;

private:
    QCoro::Task<> check();

    Collaborators m_with;
    // One bind request at a time: a confirm while one runs does nothing.
    bool m_checking = false;
};
