#pragma once

#include "ui/dialogs/ps_dialog_frame.h"

#include <functional>

class IPhotoshopSetup;
class QLineEdit;

// Asks for the Photoshop executable when no installation is configured: the path is typed or
// picked, checked as a Photoshop executable, stored as the current installation, and Photoshop is
// started. A refused path leaves the dialog open with the check's message.
class NoPsDialog : public PsDialogFrame {
    Q_OBJECT
public:
    NoPsDialog(IPhotoshopSetup &setup, const DialogTexts &texts, std::function<void()> closeTop,
               std::function<void()> openHelp, std::function<void(const QString &)> toast,
               QWidget *parent = nullptr);

    // The installation record's path: what was typed or picked last.
    QString path() const { return m_path; }
    QLineEdit *pathField() const { return m_field; }
    QWidget *fileIcon() const { return m_fileIcon; }
    QWidget *saveButton() const { return m_save; }

private:
    QCoro::Task<> pick();
    QCoro::Task<> save();
    // True when the setup accepts `path`; otherwise its message is shown.
    bool accepted(const QString &path) const;

    IPhotoshopSetup &m_setup;
    std::function<void(const QString &)> m_toast;
    QString m_path;
    QLineEdit *m_field = nullptr;
    QWidget *m_fileIcon = nullptr;
    QWidget *m_save = nullptr;
    bool m_saving = false;
};
