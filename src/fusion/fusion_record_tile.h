// FusionRecordTile: a tile of the art fusion window's record strip.
#pragma once

#include "fusion/hover_tap_box.h"
#include "model/image_list_item.h"

#include <functional>
#include <memory>

class FusionPicture;
class I18N;
class ImageLoaderX;

// A fusion-record tile of the style browser's record strip: the result picture covering it, the
// accent frame when it is the chosen item, and under the pointer a veil with the delete icon. The
// strip takes the pointer's enter, leave and tap through the box's hooks.
class FusionRecordTile : public HoverTapBox {
public:
    FusionRecordTile(ImageListItem item, int sidePx, std::shared_ptr<ImageLoaderX> images, const I18N &texts,
                     std::function<void()> deleteAsked, QWidget *parent);

    void showMarks(bool chosen, bool hovered);
    const ImageListItem &item() const { return m_item; }
    FusionPicture *picture() const { return m_picture; }

private:
    class Decor;

    ImageListItem m_item;
    FusionPicture *m_picture;
    Decor *m_decor;
    QWidget *m_delete;
};
