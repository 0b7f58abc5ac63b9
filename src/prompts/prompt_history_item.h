#pragma once

#include "model/history_list_item.h"

#include <QWidget>

#include <functional>
#include <memory>

class HistoryPromptLine;
class I18N;
class ImageCheckbox;
class OutsidePressWatcher;
class PromptHistoryBloc;
class PromptPill;
class PromptHistoryState;
class PromptManager;
class QLabel;
class QLineEdit;

// One entry of the history tab: its number, its local creation time, its name (edited in place,
// at most 20 characters) and its positive and negative prompts, the search terms marked. A click
// previews the entry beside the list; while hovered it offers "add to the prompt" and delete, in
// batch mode a check box.
class PromptHistoryItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int nameMaxLength = 20;
    static constexpr const char *addText = "添加到词库";

    struct Context {
        PromptHistoryBloc *bloc = nullptr;
        std::shared_ptr<const I18N> texts;
        // The names shown are the ones held in memory, renamed or not.
        PromptManager *history = nullptr;
        std::function<void(const QString &)> showToast;
    };

    PromptHistoryItem(Context context, int index, QWidget *parent = nullptr);
    ~PromptHistoryItem() override;

    void render(const PromptHistoryState &state, const HistoryListItem &item, int number, bool hovered);

    // The first `max` characters; a character outside the basic plane is never split in two.
    static QString cutName(const QString &name, int max = nameMaxLength);
    // The creation time (ms since the epoch, as text) in local time.
    static QString timeText(const QString &time);

    QLabel *numberLabel() const { return m_number; }
    QLabel *timeLabel() const { return m_time; }
    QLineEdit *nameBox() const { return m_name; }
    PromptPill *addButton() const { return m_add; }
    QWidget *deleteIcon() const { return m_delete; }
    ImageCheckbox *checkBox() const { return m_check; }
    HistoryPromptLine *positiveLine() const { return m_positive; }
    HistoryPromptLine *negativeLine() const { return m_negative; }
    const HistoryListItem &item() const { return m_item; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr const char *nameBoxName = "historyName";

    // Whether any row's name box has the focus.
    static bool nameBeingEdited();
    void nameEdited(const QString &text);

    Context m_c;
    int m_index;
    HistoryListItem m_item;
    bool m_hovered = false;
    bool m_batch = false;
    QLabel *m_number;
    QLabel *m_time;
    QLineEdit *m_name;
    PromptPill *m_add;
    QWidget *m_addSpace;
    HistoryPromptLine *m_positive;
    HistoryPromptLine *m_negative;
    QWidget *m_delete;
    ImageCheckbox *m_check;
    QWidget *m_cornerSpace;
    OutsidePressWatcher *m_clickAway;
};
