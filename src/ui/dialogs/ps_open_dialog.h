#pragma once

#include "ui/dialogs/ps_dialog_frame.h"

#include <functional>

class CustomDropdown;
class IPhotoshopSetup;

// Starts a configured Photoshop: the installations in a drop-down with the current one chosen,
// and a button that starts the chosen one and closes the dialog.
class PsOpenDialog : public PsDialogFrame {
    Q_OBJECT
public:
    PsOpenDialog(IPhotoshopSetup &setup, const DialogTexts &texts, std::function<void()> closeTop,
                 std::function<void()> openHelp, QWidget *parent = nullptr);

    QString chosenName() const { return m_chosen; }
    CustomDropdown *dropdown() const { return m_dropdown; }
    QWidget *openButton() const { return m_open; }

private:
    IPhotoshopSetup &m_setup;
    QString m_chosen;
    CustomDropdown *m_dropdown = nullptr;
    QWidget *m_open = nullptr;
};
