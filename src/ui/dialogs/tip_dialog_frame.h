#pragma once

#include "ui/dialogs/dialog_box.h"
#include "ui/dialogs/dialog_texts.h"

#include <QPixmap>

#include <functional>

class QVBoxLayout;

// The frame of the program's notices (the one-button notice, the Photoshop dialogs): a close
// icon at the top right, which closes the top dialog through `closeTop`, the "tip_wx" title, and
// below it the dialog's own content.
class TipDialogFrame : public DialogBox {
    Q_OBJECT
public:
    static constexpr double pictureButtonHeight = 40;

    // `bottomMargin` in design units: the space the dialog's last row keeps from the frame's edge.
    TipDialogFrame(const DialogTexts &texts, std::function<void()> closeTop, double bottomMargin,
                   QWidget *parent = nullptr);

    QString titleText() const { return m_title; }
    QWidget *closeIcon() const { return m_closeIcon; }

    // A full-width button drawn as a picture with its text over it, pressed like a picture.
    static QWidget *pictureButton(const QPixmap &picture, const QString &text, std::function<void()> onTap);

protected:
    // Where the dialog's own content goes, under the title.
    QVBoxLayout *content() const { return m_content; }
    const DialogTexts &texts() const { return m_texts; }
    void closeTop() const;

private:
    DialogTexts m_texts;
    std::function<void()> m_closeTop;
    QString m_title;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_closeIcon = nullptr;
};
