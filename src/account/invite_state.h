#pragma once

#include "core/page_state.h"
#include "core/text_controller.h"

#include <memory>

// The invitation screen's state: the code field's text controller, made with the first state and
// shared by every copy.
class InviteState : public StateBase<InviteState> {
public:
    std::shared_ptr<TextController> inviteCodeController = std::make_shared<TextController>();
};
