#pragma once

#include "ui/dialogs/dialog_box.h"

#include <functional>
#include <memory>

class DialogOverlay;
class I18N;
class QPlainTextEdit;
class UIX;

// The invitation of a logged-in user: a text that carries the user's own invitation code and the
// invitation link, shown in a box that can be selected but not edited, and copied to the clipboard
// by the copy button or a double click on the box.
class ShareDialog : public DialogBox {
    Q_OBJECT
public:
    // Where the dialog reads the code (again for every text it makes; empty without one) and
    // whom it tells of a copy (the usage event "share_code" with the code).
    struct Sources {
        std::function<QString()> invitationCode;
        std::function<void(const QString &code)> reportCopy;
    };
    static constexpr const char *copyEvent = "share_code";

    ShareDialog(std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix, Sources sources, QWidget *parent = nullptr);

    // Opens the dialog over the window of `uix`, on a light mask that a tap closes.
    static DialogOverlay *open(std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix, Sources sources);

    // The invitation made from the current code.
    QString invitationText() const;
    void copy();

    QPlainTextEdit *textBox() const { return m_box; }
    QWidget *copyButton() const { return m_copy; }
    QWidget *closeIcon() const { return m_close; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString code() const;
    void refresh();

    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<UIX> m_uix;
    Sources m_sources;
    QWidget *m_field = nullptr;
    QPlainTextEdit *m_box = nullptr;
    QWidget *m_copy = nullptr;
    QWidget *m_close = nullptr;
};
