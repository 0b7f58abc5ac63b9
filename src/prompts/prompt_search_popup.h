#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class I18N;
class PromptSpinner;
class PromptWordEditBloc;
class PromptWordEditState;
class PromptWordTile;
class PromptWordTileBox;
class QLabel;
class QScrollArea;

// The word search's results under the input line: a tile per result, more results when scrolled
// to the end, or a "nothing found" view. A tap on the popup outside a result closes it.
class PromptSearchPopup : public QWidget {
    Q_OBJECT
public:
    PromptSearchPopup(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, QWidget *parent = nullptr);

    void render(const PromptWordEditState &state);
    void retranslate();

    QList<PromptWordTile *> items() const;
    QWidget *noResults() const { return m_none; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    PromptWordEditBloc &m_bloc;
    std::shared_ptr<const I18N> m_texts;
    QScrollArea *m_scroll;
    PromptWordTileBox *m_tiles;
    PromptSpinner *m_footer;
    QWidget *m_none;
    QLabel *m_noneText;
    bool m_hasMore = false;
    bool m_loading = false;
};

// A transparent layer that closes the search popup when tapped anywhere outside it.
class PromptSearchMask : public QWidget {
    Q_OBJECT
public:
    PromptSearchMask(PromptWordEditBloc &bloc, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    PromptWordEditBloc &m_bloc;
};
