#pragma once

#include <QWidget>

#include <memory>

class I18N;
class PromptChipList;
class PromptPill;
class PromptWordEditBloc;
class PromptWordEditState;
class QLabel;
class QPlainTextEdit;

// The right column of the library tab: the edit box of the side being edited with its side
// switch, character counter and clear mark; the chips of the side's words; the copy and use
// buttons. The edit box shows what the logic last wrote into the window's edit controller and
// keeps what the user types until the logic writes it again.
class PromptEditArea : public QWidget {
    Q_OBJECT
public:
    PromptEditArea(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, QWidget *parent = nullptr);

    void render(const PromptWordEditState &state);
    void retranslate();

    QPlainTextEdit *editBox() const { return m_edit; }
    QWidget *positiveTab() const { return m_positive; }
    QWidget *negativeTab() const { return m_negative; }
    QLabel *counter() const { return m_counter; }
    QWidget *clearMark() const { return m_clear; }
    PromptChipList *chipList() const { return m_chips; }
    PromptPill *copyButton() const { return m_copy; }
    PromptPill *useButton() const { return m_use; }

private:
    void typed();
    void showEditText(const QString &text);

    PromptWordEditBloc &m_bloc;
    std::shared_ptr<const I18N> m_texts;
    QWidget *m_positive;
    QWidget *m_negative;
    QPlainTextEdit *m_edit;
    QLabel *m_counter;
    QWidget *m_clear;
    PromptChipList *m_chips;
    PromptPill *m_copy;
    PromptPill *m_use;
    // Set while the view itself writes the edit box, whose change is then no user edit.
    bool m_writing = false;
};
