#pragma once

#include "core/bloc.h"
#include "net/base_response.h"
#include "net/login_entity.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class SplashState : public StateBase<SplashState> {
public:
    int progress = 0;
};

struct SplashInitEvent {};
struct SplashRefreshEvent {};
struct SplashUpdateProgressEvent {
    int progress = 0;
};

// The splash screen's logic: prepares the engine list and the hot keys, sends the start-up usage
// event and logs in again with the stored token, then opens the main page or the login page. It
// does not follow window resizes: the splash shows for moments only.
class SplashBloc : public Bloc<SplashState> {
    Q_OBJECT
public:
    struct Collaborators {
        // Puts the cloud trial engine into the engine list.
        std::function<QCoro::Task<bool>()> createTrialEngine;
        // Loads the hot-key configuration; not awaited.
        std::function<void()> initHotkeys;
        std::function<void(const QString &event, const QString &value)> sendUsageEvent;
        // The token of the held or stored login data.
        std::function<std::optional<QString>()> storedToken;
        std::function<QCoro::Task<BaseResponse<LoginEntity>>(QString token)> login;
        std::function<void(std::optional<LoginEntity>)> storeLoginData;
        // Makes the script library ready in the background; not awaited.
        std::function<void()> prepareScripts;
        // Opens a route above the splash screen.
        std::function<void(const QString &route)> navigate;
    };

    SplashBloc(RouteSettings settings, Collaborators collaborators);

    void updateProgress(int value);

private:
    QCoro::Task<> init();
    QCoro::Task<> logIn();

    Collaborators m_with;
};
