#pragma once

#include "core/json_fwd.h"
#include "net/base_response.h"
#include "net/login_entity.h"
#include "net/netx.h"

#include <QString>

#include <qcoro/qcorotask.h>

enum class EnumLoginType { Default, Account };

// The login and invitation calls of the backend, sent through the window's NetX. A call keeps
// its own copy of the sender, so the object may go away while the call runs.
class AuthApis {
public:
    explicit AuthApis(NetX netx);

    // Default logs in with a stored token, Account with account and password. Neither the
    // parameters nor the answer (which carries the token) are logged.
    QCoro::Task<BaseResponse<LoginEntity>> login(EnumLoginType type, QString usr = {}, QString pwd = {},
                                                 QString token = {}) const;
    QCoro::Task<BaseResponse<LoginEntity>> accountLogin(QString account, QString password) const;
    QCoro::Task<BaseResponse<Json>> checkInvitation(QString code) const;

private:
    NetX m_netx;
};
