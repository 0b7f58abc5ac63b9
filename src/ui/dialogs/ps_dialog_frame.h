#pragma once

#include "ui/dialogs/dialog_box.h"
#include "ui/dialogs/dialog_texts.h"

#include <QPixmap>

#include <functional>

class QVBoxLayout;

// The frame the Photoshop dialogs share: a close icon at the top right, the "tip_wx" title, the
// dialog's own content, and at the bottom an underlined link in the accent colour that opens a
// help page. The close icon closes the top dialog through `closeTop`.
class PsDialogFrame : public DialogBox {
    Q_OBJECT
public:
    static inline const QColor linkColour = QColor::fromRgba(0xFF04F1F4);
    static constexpr double pictureButtonHeight = 40;

    PsDialogFrame(const DialogTexts &texts, std::function<void()> closeTop, const QString &linkText,
                  std::function<void()> onLink, QWidget *parent = nullptr);

    QWidget *closeIcon() const { return m_closeIcon; }
    QWidget *link() const { return m_link; }
    QString linkText() const { return m_linkText; }

    // A full-width button drawn as a picture with its text over it, pressed like a picture.
    static QWidget *pictureButton(const QPixmap &picture, const QString &text, std::function<void()> onTap);

protected:
    // Where the dialog's own content goes, between the title and the link.
    QVBoxLayout *body() const { return m_body; }
    const DialogTexts &texts() const { return m_texts; }
    void closeTop() const;

private:
    DialogTexts m_texts;
    std::function<void()> m_closeTop;
    QString m_linkText;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_closeIcon = nullptr;
    QWidget *m_link = nullptr;
};
