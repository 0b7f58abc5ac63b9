#pragma once

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class I18N;
class PromptPill;
class PromptSpinner;
class PromptWordEditBloc;
class PromptWordEditState;
class PromptWordTile;
class PromptWordTileBox;
class QLabel;
class QScrollArea;

// The words of the selected sub-category: a tile per word, more words when the list is scrolled
// to its end, a spinner while the first page loads and a retry block after a failed page. It
// keeps no words of its own: every redraw shows the window's word cache, and the tiles of words
// already shown are kept (only their selection changes), so a redraw costs little.
class PromptWordListView : public QWidget {
    Q_OBJECT
public:
    PromptWordListView(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, QWidget *parent = nullptr);

    void render(const PromptWordEditState &state);
    void retranslate();

    QList<PromptWordTile *> tiles() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // Each shown only in its state.
    QWidget *spinner() const;
    QWidget *footerSpinner() const;
    QWidget *failureBlock() const { return m_failure; }
    PromptPill *retryButton() const { return m_retry; }
    QLabel *emptyText() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTiles(qint64 id, const PromptWordEditState &state);
    void reachedEnd();
    void scrollToEnd();
    double textWidth() const;

    PromptWordEditBloc &m_bloc;
    std::shared_ptr<const I18N> m_texts;
    QScrollArea *m_scroll;
    PromptWordTileBox *m_tiles;
    PromptSpinner *m_spinner;
    PromptSpinner *m_footer;
    QWidget *m_failure;
    QLabel *m_failureText;
    PromptPill *m_retry;
    QLabel *m_empty;
    std::optional<qint64> m_shownId;
    double m_tileTextWidth = 0;
    bool m_hasMore = false;
    bool m_loading = false;
};
