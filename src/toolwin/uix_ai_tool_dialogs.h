#pragma once

#include "toolwin/i_ai_tool_dialogs.h"

#include <QPointer>

#include <memory>

class DialogOverlay;
class TipDialogWidgets;
class UIX;

// An AI tool window's notices through its UIX and tip dialogs. It keeps the cancel question it
// opened, so that only that one is dismissed when the generation ends by itself.
class UixAIToolDialogs : public IAIToolDialogs {
public:
    UixAIToolDialogs(std::shared_ptr<UIX> uix, std::shared_ptr<TipDialogWidgets> tips);

    void toast(const QString &text) override;
    void centerToast(const QString &text) override;
    void showAIFailDialog() override;
    void showNoControlNetDialog() override;
    void showUploadFailDialog() override;
    QCoro::Task<bool> askCancelGeneration() override;
    void dismissCancelQuestion() override;

private:
    std::shared_ptr<UIX> m_uix;
    std::shared_ptr<TipDialogWidgets> m_tips;
    QPointer<DialogOverlay> m_question;
};
