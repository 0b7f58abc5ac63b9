#pragma once

#include "core/lang.h"

#include <QList>
#include <QWidget>

#include <memory>

class DialogOverlay;
class I18N;
class PillButton;
class UIX;

// The choice of the program's language: simplified Chinese or English, the current one ticked.
// A tap on a row only ticks it; confirm loads and stores the ticked language in this window, closes
// the dialog and tells every open tool window to switch too ("change_lang"). Closing by the icon or
// the mask changes nothing. Traditional Chinese is not offered: with it current, no row is ticked
// until one is chosen, and confirm without a choice keeps it.
class SwitchLangDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr double designWidth = 328;
    static constexpr double designHeight = 285;

    SwitchLangDialog(Lang lang, std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix, QWidget *parent = nullptr);

    // Opens the dialog over the window of `uix` with the window's current language.
    static DialogOverlay *open(std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix);

    Lang selected() const { return m_selected; }
    // The row of an offered language; null for zh_HK.
    QWidget *row(Lang lang) const;
    QWidget *closeIcon() const { return m_close; }
    PillButton *confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Row {
        Lang lang;
        QWidget *tap;
        class QLabel *tick;
    };

    void choose(Lang lang);
    void showTicks();
    void confirm();

    Lang m_selected;
    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<UIX> m_uix;
    QList<Row> m_rows;
    QWidget *m_close = nullptr;
    PillButton *m_confirm = nullptr;
    bool m_confirmed = false;
};
