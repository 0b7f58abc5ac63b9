#pragma once

#include "ui/dialogs/ps_dialog_frame.h"

#include <functional>

class PillButton;

// Tells the user to restart a Photoshop whose plug-in does not answer; its one button closes it.
class PsRestartDialog : public PsDialogFrame {
    Q_OBJECT
public:
    PsRestartDialog(const DialogTexts &texts, std::function<void()> closeTop, std::function<void()> openHelp,
                    QWidget *parent = nullptr);

    PillButton *button() const { return m_button; }

private:
    PillButton *m_button = nullptr;
};
