#pragma once

#include "model/prompt_word_list_item.h"
#include "prompts/prompt_word_chip.h"

#include <QList>
#include <QWidget>

#include <memory>

class I18N;
class QScrollArea;
class WrapBox;

// A scrolling wrap of word chips, one per word in list order. A redraw keeps the chips and only
// changes those whose word changed, so typing in the edit box costs little.
class PromptChipList : public QWidget {
    Q_OBJECT
public:
    PromptChipList(std::shared_ptr<const I18N> texts, PromptWordChip::Actions actions, QWidget *parent = nullptr);

    void showWords(const QList<PromptWordListItem> &words);
    QList<PromptWordChip *> chips() const;

private:
    int chipWidth() const;

    std::shared_ptr<const I18N> m_texts;
    PromptWordChip::Actions m_actions;
    QScrollArea *m_scroll;
    WrapBox *m_wrap;
    int m_chipWidth = 0;
};
