// FusionRecordTile: a tile of the art fusion window's record strip.
#include "fusion/fusion_record_tile.h"

#include "fusion/fusion_look.h"
#include "fusion/fusion_picture.h"
#include "ui/controls/icon_tap.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using FusionLook::px;

// The veil and the frame over the picture.
class FusionRecordTile::Decor : public QWidget {
public:
    explicit Decor(QWidget *parent)
        : QWidget(parent)
    {
        // The pointer's events pass through to the tile, which the decor covers completely.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    bool chosen = false;
    bool hovered = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double radius = px(4);
        // The veil, black at about half opacity (128 of 255), goes first so that the accent frame
        // over it keeps its full brightness.
        if (hovered) {
            QPainterPath veil;
            veil.addRoundedRect(QRectF(rect()), radius, radius);
            painter.fillPath(veil, QColor(0, 0, 0, 128));
        }
        if (chosen)
            FusionLook::paintAccentFrame(painter, QRectF(rect()), radius);
    }
};

// Children stack in the order they are made: the picture, the decor over it, the delete icon on
// top. They are placed once, as the tile's size is fixed.
FusionRecordTile::FusionRecordTile(ImageListItem item, int sidePx, std::shared_ptr<ImageLoaderX> images,
                                   const I18N &texts, std::function<void()> deleteAsked, QWidget *parent)
    : HoverTapBox(parent)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("historyTile"));
    setFixedSize(sidePx, sidePx);
    setCursor(Qt::PointingHandCursor);
    m_picture = new FusionPicture(FusionPicture::Fit::cover, ImageLoaderX::Share::tile, std::move(images), this);
    m_picture->setRadius(px(4));
    // Sized before setPath, because FusionPicture asks for no decoding size until the widget has
    // been given its own.
    m_picture->setGeometry(rect());
    // The tiles decode at their own size: a history of large results costs little.
    m_picture->setPath(m_item.aiImg());
    m_decor = new Decor(this);
    m_decor->setGeometry(rect());
    auto *icon = new QLabel;
    icon->setPixmap(FusionLook::picture(texts, LangImgKey::ic_delete, QSizeF(14, 14), devicePixelRatioF()));
    icon->setFixedSize(px(14), px(14));
    m_delete = new IconTap(
        [deleteAsked = std::move(deleteAsked)] {
            if (deleteAsked)
                deleteAsked();
        },
        icon, this);
    m_delete->setObjectName(QStringLiteral("deleteHistoryItem"));
    // The button's size must be settled before the move: on a tile 100 px wide with a 4 px margin,
    // a button 20 px wide lands at x = 76.
    m_delete->adjustSize();
    m_delete->move(width() - px(4) - m_delete->width(), height() - px(4) - m_delete->height());
    m_delete->hide();
}

// Both marks are set on each call, so a caller changing one must pass the current value of the
// other as well.
void FusionRecordTile::showMarks(bool chosen, bool hovered)
{
    m_decor->chosen = chosen;
    m_decor->hovered = hovered;
    m_decor->update();
    m_delete->setVisible(hovered);
    if (hovered)
        m_delete->raise();
}
