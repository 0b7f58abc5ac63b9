#pragma once

#include "core/lang.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class I18N;
class QLabel;
class QWidget;
class TipDialogWidgets;

// The generation panel's texts of the language tables. The panel's widgets are made once, so each
// text keeps how it is drawn and is drawn again after every language switch.
class PanelTexts {
public:
    PanelTexts(std::shared_ptr<I18N> texts, std::shared_ptr<TipDialogWidgets> tips);

    const std::shared_ptr<I18N> &tables() const { return m_texts; }
    QString text(const char *key) const;
    // Draws now, and again after every language switch.
    void draw(std::function<void()> draw);
    // Draws again after every language switch only.
    void redrawOnSwitch(std::function<void()> draw);
    QLabel *label(const char *key, double designSize, QColor colour = Qt::white);
    // A section's title with its tip icon.
    QWidget *tipTitle(const char *title, const char *tip);
    // Draws every text again when the language changed since the last draw; whether it did.
    bool retranslate();

private:
    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<TipDialogWidgets> m_tips;
    std::vector<std::function<void()>> m_draws;
    Lang m_drawnLang = Lang::zh_CN;
};
