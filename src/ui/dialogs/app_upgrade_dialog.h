#pragma once

#include "ui/dialogs/app_upgrade_logic.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/dialogs/dialog_texts.h"

#include <memory>

class DialogOverlay;
class PillButton;
class ProgressPill;
class QHBoxLayout;
class QLabel;
class UIX;

// The view of an upgrade: the logo, the record's title, its description or once downloading the
// progress bar (or what went wrong), and the buttons: cancel unless the update is forced, then
// confirm, later install (active only once the checked installer is in place) or, after a failure,
// download again. Shown with a mask that a tap does not close; cancel closes it through `closeTop`.
// The view owns its logic: closing the dialog ends a download under way and leaves no partial file.
class AppUpgradeDialog : public DialogBox {
    Q_OBJECT
public:
    AppUpgradeDialog(AppUpgradeLogic *logic, const DialogTexts &texts, std::function<void()> closeTop,
                     QWidget *parent = nullptr);

    // Shows the dialog of `entity` on the window's UIX as the version check does: a tap on the
    // mask does not close it.
    static DialogOverlay *show(const std::shared_ptr<UIX> &uix, NewVersionEntity entity,
                               AppUpgradeLogic::Collaborators collaborators, const DialogTexts &texts);

    AppUpgradeLogic *logic() const { return m_logic; }
    QLabel *descLabel() const { return m_desc; }
    ProgressPill *progressBar() const { return m_progress; }
    // Null when the update is forced.
    PillButton *cancelButton() const { return m_cancel; }
    PillButton *rightButton() const { return m_right; }

private:
    void render();

    AppUpgradeLogic *m_logic;
    DialogTexts m_texts;
    std::function<void()> m_closeTop;
    QLabel *m_desc = nullptr;
    ProgressPill *m_progress = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    PillButton *m_cancel = nullptr;
    PillButton *m_right = nullptr;
    int m_buttonsShape = -1;
};
