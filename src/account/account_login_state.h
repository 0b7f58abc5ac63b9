#pragma once

#include "core/page_state.h"
#include "core/text_controller.h"

#include <QString>

#include <memory>

// The login screen's state. The two text controllers are made with the first state and shared by
// every copy: the fields and the logic object read and write the same texts.
class AccountLoginState : public StateBase<AccountLoginState> {
public:
    std::shared_ptr<TextController> accountController = std::make_shared<TextController>();
    std::shared_ptr<TextController> passwordController = std::make_shared<TextController>();
    // The texts as last typed.
    QString accountText;
    QString passwordText;
    // The password shows as dots.
    bool obscurePassword = true;
    // The backend refused a login; stays set while the page lives.
    bool loginFailed = false;
};
