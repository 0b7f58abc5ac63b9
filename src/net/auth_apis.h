#pragma once

#include "core/json.h"
#include "net/base_response.h"
#include "net/login_entity.h"

#include <QString>

#include <qcoro/qcorotask.h>

enum class EnumLoginType { Default, Account };

// The login and invitation calls of the backend.
class AuthApis {
public:
    // Default logs in with a stored token, Account with account and password. Neither the
    // parameters nor the answer (which carries the token) are logged.
    static QCoro::Task<BaseResponse<LoginEntity>> login(EnumLoginType type, QString usr = {}, QString pwd = {},
                                                        QString token = {});
    static QCoro::Task<BaseResponse<LoginEntity>> accountLogin(QString account, QString password);
    static QCoro::Task<BaseResponse<Json>> checkInvitation(QString code);
};
