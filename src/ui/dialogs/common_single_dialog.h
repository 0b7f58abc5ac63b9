#pragma once

#include "ui/dialogs/dialog_box.h"
#include "ui/dialogs/dialog_texts.h"

#include <QString>

#include <functional>
#include <optional>

// The one-button notice: a close icon at the top right, the "tip_wx" title, the text and a wide
// button ("to_help" unless it names its own text). The close icon closes the top dialog. The button
// closes the top dialog only when `autoClose` is set, then runs `onTap`: a notice whose button opens
// a page in the browser stays open beside it.
class CommonSingleDialog : public DialogBox {
    Q_OBJECT
public:
    CommonSingleDialog(QString text, std::optional<QString> buttonText, std::function<void()> onTap, bool autoClose,
                       const DialogTexts &texts, std::function<void()> closeTop, QWidget *parent = nullptr);

    QString titleText() const { return m_title; }
    QString text() const { return m_text; }
    QString buttonText() const { return m_buttonText; }
    QWidget *closeIcon() const { return m_closeIcon; }
    QWidget *button() const { return m_button; }

private:
    QString m_title;
    QString m_text;
    QString m_buttonText;
    QWidget *m_closeIcon = nullptr;
    QWidget *m_button = nullptr;
};
