#pragma once

#include "platform/platform_dialogs.h"

// The platform objects' dialogs while the window has no dialog service: each request is logged and
// answered as a dialog closed without a choice.
class LoggingPlatformDialogs : public PlatformDialogs {
public:
    QCoro::Task<DialogChoice> showQuitDialog(LangKey title, LangKey text, LangKey leftButton,
                                             LangKey rightButton) override;
};
