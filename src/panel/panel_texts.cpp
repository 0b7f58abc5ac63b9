// The generation panel's texts, drawn again after a language switch.
#include "panel/panel_texts.h"

#include "core/i18n.h"
#include "ui/controls/tip_title.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "winkit/panel_look.h"

#include <QLabel>

PanelTexts::PanelTexts(std::shared_ptr<I18N> texts, std::shared_ptr<TipDialogWidgets> tips)
    : m_texts(std::move(texts))
    , m_tips(std::move(tips))
{
    // Starting from the tables' language keeps the first retranslate() from repeating draws that
    // have just been made.
    if (m_texts)
        m_drawnLang = m_texts->currentLang();
}

QString PanelTexts::text(const char *key) const
{
    return m_texts ? m_texts->textSpecial(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

void PanelTexts::draw(std::function<void()> draw)
{
    // Called before the move, which leaves `draw` without its function.
    draw();
    m_draws.push_back(std::move(draw));
}

void PanelTexts::redrawOnSwitch(std::function<void()> draw)
{
    m_draws.push_back(std::move(draw));
}

QLabel *PanelTexts::label(const char *key, double designSize, QColor colour)
{
    QLabel *label = PanelLook::label(QString(), designSize, colour);
    // The key is kept as a pointer, not copied, so it has to be a string literal or live as long;
    // the label must still exist whenever retranslate() runs.
    draw([this, label, key] { label->setText(text(key)); });
    return label;
}

QWidget *PanelTexts::tipTitle(const char *title, const char *tip)
{
    // Without the tip widgets the title stands alone and the tip is dropped.
    if (!m_tips)
        return label(title, 16);
    QWidget *made = m_tips->tipTitle(text(title), text(tip));
    // Only a TipTitle can be given new texts later.
    if (auto *titled = qobject_cast<TipTitle *>(made))
        m_draws.push_back([this, titled, title, tip] { titled->setTexts(text(title), text(tip)); });
    return made;
}

bool PanelTexts::retranslate()
{
    if (!m_texts || m_texts->currentLang() == m_drawnLang)
        return false;
    m_drawnLang = m_texts->currentLang();
    for (const std::function<void()> &draw : m_draws)
        draw();
    return true;
}
