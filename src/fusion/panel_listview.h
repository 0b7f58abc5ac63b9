#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

class CommonTap;
class I18N;
class ImageLoaderX;
class MoreStyleBloc;
class MoreStyleState;
class QHBoxLayout;
class QLabel;
class StyleTile;

// The style strip of the browser's style tab: the custom tile (a picture from disk), the first
// seven pictures of the first category, and the more tile that opens the style sheet, spread over
// the row. When the list could not be had, a line in the pictures' place says so and asks for it
// again when tapped, as a list's failed footer does. It draws the state the browser's logic hands
// it and sends its taps there.
class PanelListview : public QWidget {
    Q_OBJECT
public:
    static constexpr double tileSide = 82;
    static constexpr int shownPictures = 7;
    static constexpr int thumbnailSide = 82;

    PanelListview(MoreStyleBloc &bloc, std::shared_ptr<ImageLoaderX> loader, std::shared_ptr<I18N> texts,
                  QWidget *parent = nullptr);
    ~PanelListview() override;

    void render(const MoreStyleState &state);
    // Draws its texts again in the current language.
    void retranslate();

    // For the tests: the picture tiles in row order, the custom and more tiles.
    QList<StyleTile *> pictureTiles() const;
    QWidget *customTile() const;
    QWidget *moreTile() const;
    // The failed list's line: its tap, whose child label holds the text.
    QWidget *failedNotice() const;

private:
    class CustomTile;
    class MoreTile;

    void rebuildPictures(const MoreStyleState &state);

    MoreStyleBloc &m_bloc;
    std::shared_ptr<ImageLoaderX> m_loader;
    std::shared_ptr<I18N> m_texts;
    QHBoxLayout *m_row;
    CustomTile *m_custom;
    CommonTap *m_customTap;
    MoreTile *m_more;
    CommonTap *m_moreTap;
    QWidget *m_failed;
    QLabel *m_failedText;
    // The taps around the picture tiles, with the tiles' addresses.
    QList<CommonTap *> m_pictureTaps;
    QList<StyleTile *> m_tiles;
    QStringList m_urls;
    QStringList m_shownImages;
};
