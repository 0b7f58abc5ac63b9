#pragma once

#include "model/prompt_word_list_item.h"

#include <QFont>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// One word of the prompt as a chip: its key exactly as it stands in the prompt (weights
// included), with a delete mark in the library tab; under it a translate mark and the word's
// label. It draws itself, as a prompt can hold many words.
class PromptWordChip : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // None: the chip has no delete mark (the history preview).
        std::function<void(int index)> remove;
        // The word's key; only asked for while the word has no label.
        std::function<void(const QString &key)> translate;
    };

    PromptWordChip(PromptWordListItem word, int index, int maxWidthPx, std::shared_ptr<const I18N> texts,
                   Actions actions, QWidget *parent = nullptr);

    const PromptWordListItem &word() const { return m_word; }
    int index() const { return m_index; }
    // Shows another word at another position; the size follows the texts.
    void setWord(const PromptWordListItem &word, int index);
    QString keyText() const { return m_word.key; }
    QString nameText() const { return m_word.name; }
    QRect deleteMark() const;
    QRect translateMark() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void measure();

    PromptWordListItem m_word;
    int m_index;
    int m_maxWidth;
    std::shared_ptr<const I18N> m_texts;
    Actions m_actions;
    QFont m_keyFont;
    QFont m_nameFont;
    QString m_shownKey;
    QString m_shownName;
    int m_keyWidth = 0;
    bool m_pressed = false;
};
