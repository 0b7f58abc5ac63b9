#pragma once

#include "model/prompt_word_list_item.h"
#include "prompts/prompt_look.h"

#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// One word of the library or of the search: its label over its prompt text, on the accent while
// the word is in the prompt, with a raise and a lower mark at its right then. It draws itself (a
// list holds hundreds of them): a tap on a mark is not a tap on the tile.
class PromptWordTile : public QWidget {
    Q_OBJECT
public:
    enum class Action { tap, raise, lower };

    // `textWidthPx`: the widest the label and the prompt text may be. `onAction` gets each tap the
    // window's tap guard lets through.
    PromptWordTile(PromptWordListItem word, double textWidthPx, std::shared_ptr<const I18N> texts,
                   std::function<void(Action)> onAction, QWidget *parent = nullptr);

    const PromptWordListItem &word() const { return m_word; }
    bool isSelected() const { return m_selected; }
    // `weight`: the weight the marks go by (raise active below the highest, lower above 0).
    void setSelected(bool selected, int weight);
    bool raiseActive() const;
    bool lowerActive() const;
    // Where the marks lie in the tile; empty while it is not selected.
    QRect raiseMark() const;
    QRect lowerMark() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Action actionAt(const QPoint &point) const;

    PromptWordListItem m_word;
    std::shared_ptr<const I18N> m_texts;
    std::function<void(Action)> m_onAction;
    PromptLook::FittedText m_name;
    PromptLook::FittedText m_key;
    bool m_selected = false;
    int m_weight = 0;
    bool m_pressed = false;
};
