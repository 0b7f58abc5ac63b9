// PromptWordTileBox: the wrapped word tiles of the prompt words window.
#include "prompts/prompt_word_tile_box.h"

#include "platform/screen_adapter2.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "prompts/prompt_word_tile.h"

#include <algorithm>

// `bloc` is kept by reference and reached from each tile's callback, so it must outlive the box
// and its tiles.
PromptWordTileBox::PromptWordTileBox(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, int spacingPx,
                                     int rowSpacingPx, QWidget *parent)
    : WrapBox(spacingPx, rowSpacingPx, parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
{
}

// The cast is unchecked: it holds as long as appendTiles() is what fills the box.
QList<PromptWordTile *> PromptWordTileBox::tiles() const
{
    QList<PromptWordTile *> shown;
    for (int i = 0; i < count(); ++i)
        shown.append(static_cast<PromptWordTile *>(at(i)));
    return shown;
}

// An empty box matches any list, and more tiles than words match none. appendTiles() compares
// counts only, so this is the test to make before it: tiles a, b against words a, b, c give true,
// and appendTiles() then adds just c.
bool PromptWordTileBox::showsStartOf(const QList<PromptWordListItem> &words) const
{
    bool same = count() <= words.size();
    for (int i = 0; same && i < count(); ++i)
        same = static_cast<PromptWordTile *>(at(i))->word() == words.at(i);
    return same;
}

void PromptWordTileBox::appendTiles(const QList<PromptWordListItem> &words, double textWidthPx)
{
    for (qsizetype i = count(); i < words.size(); ++i) {
        const PromptWordListItem word = words.at(i);
        PromptWordEditBloc *bloc = &m_bloc;
        // Whether the word is in the prompt is asked of the window's state when the tile is tapped.
        append(new PromptWordTile(word, textWidthPx, m_texts, [bloc, word](PromptWordTile::Action action) {
            const QList<PromptWordListItem> &current = bloc->state().currentWords();
            // Compared by id alone, unlike showsStartOf(), which compares whole items.
            const bool selected = std::any_of(current.begin(), current.end(),
                                              [&](const PromptWordListItem &w) { return w.id == word.id; });
            if (action == PromptWordTile::Action::tap)
                bloc->add(PromptSelectAdd{!selected, word});
            else
                bloc->add(PromptSelectFresh{action == PromptWordTile::Action::raise, word});
        }));
    }
}

// A window 1200 wide gives 800 less sd(152).
double PromptWordTileBox::textWidthIn(const QWidget &window)
{
    return window.width() * 2.0 / 3.0 - sd(152);
}
