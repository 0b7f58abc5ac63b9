/*
 * Keeps one chip per word in a scrolling wrap and updates it in place on each redraw. Chips are
 * rebuilt only when the width they may take has changed.
 */
#include "prompts/prompt_chip_list.h"

#include "platform/screen_adapter2.h"
#include "prompts/prompt_look.h"
#include "prompts/wrap_box.h"

#include <QScrollArea>
#include <QVBoxLayout>

PromptChipList::PromptChipList(std::shared_ptr<const I18N> texts, PromptWordChip::Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_actions(std::move(actions))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, PromptLook::px(8), 0);
    m_wrap = new WrapBox(PromptLook::px(15), PromptLook::px(16));
    column->addWidget(m_wrap);
    column->addStretch(1);
    m_scroll = PromptLook::scroller(content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

int PromptChipList::chipWidth() const
{
    // A chip may take a third of the window, less the column's edges.
    return std::max(PromptLook::px(60), qRound(window()->width() / 3.0 - sd(65)));
}

QList<PromptWordChip *> PromptChipList::chips() const
{
    QList<PromptWordChip *> shown;
    // The cast holds because showWords() puts nothing but PromptWordChip into the wrap.
    for (int i = 0; i < m_wrap->count(); ++i)
        shown.append(static_cast<PromptWordChip *>(m_wrap->at(i)));
    return shown;
}

void PromptChipList::showWords(const QList<PromptWordListItem> &words)
{
    const int width = chipWidth();
    // A chip gets its width when it is made, so a new window width starts the list over.
    if (width != m_chipWidth) {
        m_wrap->truncate(0);
        m_chipWidth = width;
    }
    // Chips and words are matched by position. With 3 chips and 5 words, 3 are rewritten and words
    // 3 and 4 get new chips; with 5 chips and 3 words, the last 2 go.
    const int kept = std::min<int>(m_wrap->count(), int(words.size()));
    for (int i = 0; i < kept; ++i)
        static_cast<PromptWordChip *>(m_wrap->at(i))->setWord(words.at(i), i);
    m_wrap->truncate(int(words.size()));
    for (int i = kept; i < words.size(); ++i)
        m_wrap->append(new PromptWordChip(words.at(i), i, m_chipWidth, m_texts, m_actions));
    m_wrap->relayout();
}

#include "moc_prompt_chip_list.cpp"
