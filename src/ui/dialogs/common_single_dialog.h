#pragma once

#include "ui/dialogs/tip_dialog_frame.h"

#include <QString>

#include <functional>
#include <optional>

// The one-button notice: the notices' frame (close icon, "tip_wx" title), the text and a wide
// button ("to_help" unless it names its own text). The button closes the top dialog only when
// `autoClose` is set, then runs `onTap`: a notice whose button opens a page in the browser stays
// open beside it.
class CommonSingleDialog : public TipDialogFrame {
    Q_OBJECT
public:
    CommonSingleDialog(QString text, std::optional<QString> buttonText, std::function<void()> onTap, bool autoClose,
                       const DialogTexts &texts, std::function<void()> closeTop, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QString buttonText() const { return m_buttonText; }
    QWidget *button() const { return m_button; }

private:
    QString m_text;
    QString m_buttonText;
    QWidget *m_button = nullptr;
};
