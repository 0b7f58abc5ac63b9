#pragma once

#include "ui/super_list_state.h"

#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// The page a list shows in place of its items while it has none to show: loading, empty, failed
// or timed out. The least the paged list needs; the shared controls library's list wrappers
// replace it (scenes, empty pages of each list).
class ListStateView : public QWidget {
    Q_OBJECT
public:
    // `retry` runs from the page's button (empty, failed and timed-out pages); none hides the
    // button's effect, not the button.
    ListStateView(SuperListState state, std::shared_ptr<I18N> texts, std::function<void()> retry,
                  QWidget *parent = nullptr);

    SuperListState state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildPage(const QString &picture, QSizeF pictureUnits, const QString &text, const QString &button);

    SuperListState m_state;
    std::shared_ptr<I18N> m_texts;
    std::function<void()> m_retry;
};
