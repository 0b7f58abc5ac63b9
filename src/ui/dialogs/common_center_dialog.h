#pragma once

#include "model/common_dialog_entity.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/dialogs/dialog_texts.h"

#include <functional>

class PillButton;

// The two-button confirmation: the entity's title and text over a grey button (left, "cancel" when
// the entity names none) and a highlighted one (right, "confirm" when it names none). Both buttons
// always show. A tap first closes the top dialog through `closeTop`, then runs that button's action.
class CommonCenterDialog : public DialogBox {
    Q_OBJECT
public:
    CommonCenterDialog(CommonDialogEntity entity, const DialogTexts &texts, std::function<void()> closeTop,
                       QWidget *parent = nullptr);

    QString titleText() const { return m_title; }
    QString descText() const { return m_entity.desc; }
    PillButton *leftButton() const { return m_left; }
    PillButton *rightButton() const { return m_right; }

private:
    CommonDialogEntity m_entity;
    QString m_title;
    PillButton *m_left = nullptr;
    PillButton *m_right = nullptr;
};
