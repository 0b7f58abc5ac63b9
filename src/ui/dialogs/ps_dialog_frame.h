#pragma once

#include "ui/dialogs/tip_dialog_frame.h"

#include <functional>

class QVBoxLayout;

// The frame the Photoshop dialogs share: the notices' frame (close icon, "tip_wx" title), the
// dialog's own content, and at the bottom an underlined link in the accent colour that opens a
// help page.
class PsDialogFrame : public TipDialogFrame {
    Q_OBJECT
public:
    static inline const QColor linkColour = QColor::fromRgba(0xFF04F1F4);

    PsDialogFrame(const DialogTexts &texts, std::function<void()> closeTop, const QString &linkText,
                  std::function<void()> onLink, QWidget *parent = nullptr);

    QWidget *link() const { return m_link; }
    QString linkText() const { return m_linkText; }

protected:
    // Where the dialog's own content goes, between the title and the link.
    QVBoxLayout *body() const { return m_body; }

private:
    QString m_linkText;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_link = nullptr;
};
