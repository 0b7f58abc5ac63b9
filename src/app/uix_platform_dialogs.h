#pragma once

#include "platform/platform_dialogs.h"
#include "ui/dialogs/dialog_texts.h"

#include <functional>
#include <memory>

class UIX;

// The platform objects' dialogs on the window's own dialog frame, shown through its UIX. The
// service is looked up when a dialog is asked for: the platform objects are made before the
// window's dialog service exists.
class UixPlatformDialogs : public PlatformDialogs {
public:
    UixPlatformDialogs(std::function<std::shared_ptr<UIX>()> uix, std::function<DialogTexts()> texts);

    QCoro::Task<DialogChoice> showQuitDialog(LangKey title, LangKey text, LangKey leftButton,
                                             LangKey rightButton) override;

private:
    std::function<std::shared_ptr<UIX>()> m_uix;
    std::function<DialogTexts()> m_texts;
};
