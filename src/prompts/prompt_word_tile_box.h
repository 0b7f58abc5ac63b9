// PromptWordTileBox: the wrapped word tiles of the prompt words window.
#pragma once

#include "model/prompt_word_list_item.h"
#include "prompts/wrap_box.h"

#include <QList>

#include <memory>

class I18N;
class PromptWordEditBloc;
class PromptWordTile;

// The word tiles of the library's word list and of the search's results, wrapped in rows. A redraw
// keeps the tiles of the words already shown and adds tiles for the words after them, so a page
// more costs only its own tiles. A tile's tap adds its word to the prompt or takes it out; its
// marks raise or lower the word's weight.
class PromptWordTileBox : public WrapBox {
public:
    PromptWordTileBox(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, int spacingPx, int rowSpacingPx,
                      QWidget *parent = nullptr);

    QList<PromptWordTile *> tiles() const;
    // Whether the tiles show the first of `words`, in their order.
    bool showsStartOf(const QList<PromptWordListItem> &words) const;
    // A tile for each of `words` after those shown, its texts at most `textWidthPx` wide.
    void appendTiles(const QList<PromptWordListItem> &words, double textWidthPx);

    // The widest a tile's texts may be in `window`: two thirds of it, less the tile's own edges.
    static double textWidthIn(const QWidget &window);

private:
    PromptWordEditBloc &m_bloc;
    std::shared_ptr<const I18N> m_texts;
};
