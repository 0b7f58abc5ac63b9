/*
 * Draws the browser's style strip and sends its taps on as events. The owner passes each state to
 * render, which rebuilds the picture tiles only when their images changed and otherwise just
 * updates highlights, the failed line, the custom picture and the arrow. Taps on pictures, the
 * custom tile and the failed line go to the bloc, while the more tile sends a global event. The
 * custom and more tiles are private widgets that paint themselves, and a picked picture is decoded
 * off the interface thread.
 */
#include "fusion/panel_listview.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "fusion/art_fusion_utils.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "fusion/more_style_bloc.h"
#include "fusion/style_tile.h"
#include "picture/picture_covering.h"
#include "picture/picture_limits.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/icon_tap.h"
#include "ui/pictures/image_loader_x.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// In design units, so it goes through FusionLook::px wherever it is used; the painted tiles and
// the picture tiles share it to get equal corners.
constexpr double radius = 4;

// A picked picture may be 8192 px a side: the tile keeps it no larger than it is drawn.
QImage decodeSmall(const QString &path, int side)
{
    // Runs on a pool thread, so it works only from its arguments and touches no widget.
    return PictureCovering::read(path, QSize(side, side), PictureLimits::decodeLimitBytes());
}

// The pixels per logical pixel of what `painter` draws on: the window's on screen, an image's when
// the tile is rendered into one (the painter's own device is then still the widget).
qreal paintedRatio(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    // The engine's device comes first because a tile rendered into an image with ratio 2 must get
    // icons for 2, even on a screen with ratio 1.
    return engine && engine->paintDevice() ? engine->paintDevice()->devicePixelRatioF() : painter.device()->devicePixelRatioF();
}

QPainterPath tileShape(const QRectF &area)
{
    QPainterPath shape;
    shape.addRoundedRect(area, FusionLook::px(radius), FusionLook::px(radius));
    return shape;
}

} // namespace

// The custom tile: a dark tile, or the picked picture over the accent gradient, under a dark
// layer with the insert icon and its label.
class PanelListview::CustomTile : public QWidget {
public:
    CustomTile(std::shared_ptr<I18N> texts, QWidget *parent)
        : QWidget(parent)
        , m_texts(std::move(texts))
    {
        setObjectName(QStringLiteral("customTile"));
        setFixedSize(FusionLook::px(tileSide), FusionLook::px(tileSide));
    }

    const QString &path() const { return m_path; }
    bool showsPicture() const { return !m_picture.isNull(); }

    // Takes the picked picture's path, empty for none. The old picture goes at once and the new
    // one arrives later, so the accent gradient shows in between. A picture that can't be read
    // leaves the gradient standing, and the same path is not tried again until another one has
    // been set.
    void setPath(const QString &path)
    {
        // render calls this for every state, so without this return each state change would decode
        // the file again.
        if (path == m_path)
            return;
        m_path = path;
        m_picture = QImage();
        update();
        if (path.isEmpty())
            return;
        // Device pixels, so the picture stays sharp: a tile 82 wide on a display with ratio 1.5
        // asks for 123.
        const int side = width() * devicePixelRatio();
        ErrorGuard::spawn("PanelListview custom picture", [self = QPointer<CustomTile>(this), path, side]() -> QCoro::Task<> {
            QImage picture = co_await QtConcurrent::run(decodeSmall, path, side);
            // The tile may be gone, or another path set, by the time the decoding ends. If A is
            // picked and then B, a late result for A finds m_path at B and is dropped.
            if (self && self->m_path == path) {
                self->m_picture = std::move(picture);
                self->update();
            }
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPainterPath shape = tileShape(rect());
        if (m_path.isEmpty()) {
            painter.fillPath(shape, FusionLook::tile);
        } else {
            painter.fillPath(shape, FusionLook::accent(rect()));
            if (!m_picture.isNull()) {
                painter.save();
                painter.setClipPath(shape);
                // Scaled to cover the tile and centred, with the overhang clipped. A 400 x 200
                // picture on an 82 x 82 tile becomes 164 x 82 and is drawn from x = -41.
                const QSize covered = m_picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
                painter.drawImage(QRect(QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered),
                                  m_picture);
                painter.restore();
            }
        }
        painter.fillPath(shape, QColor(0, 0, 0, 127));
        const int icon = FusionLook::px(21);
        const QFont font = FusionLook::font(12);
        const int textHeight = QFontMetrics(font).height();
        // Centres icon, gap and label as one block. With a height of 82, an icon of 21, a gap of 4
        // and a text height of 16, the block starts at (82 - 41) / 2 = 20.
        const int top = (height() - icon - FusionLook::px(4) - textHeight) / 2;
        // Made for the device painted on, so it stays sharp on a display of more pixels.
        const qreal ratio = paintedRatio(painter);
        // Kept between paints and made again only when the target's pixel ratio differs.
        if (m_icon.isNull() || m_icon.devicePixelRatio() != ratio)
            m_icon = FusionLook::picture(*m_texts, LangImgKey::ic_insert, {21, 21}, ratio);
        painter.drawPixmap(QRect((width() - icon) / 2, top, icon, icon), m_icon);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, top + icon + FusionLook::px(4), width(), textHeight), Qt::AlignCenter,
                         m_texts->text(LangKey::custom));
    }

private:
    std::shared_ptr<I18N> m_texts;
    QString m_path;
    QImage m_picture;
    QPixmap m_icon;
};

// The more tile: an arrow (down while the sheet shows) above its label.
class PanelListview::MoreTile : public QWidget {
public:
    MoreTile(std::shared_ptr<I18N> texts, QWidget *parent)
        : QWidget(parent)
        , m_texts(std::move(texts))
    {
        setObjectName(QStringLiteral("moreTile"));
        setFixedSize(FusionLook::px(tileSide), FusionLook::px(tileSide));
    }

    bool pointsDown() const { return m_down; }
    // Repaints only on a real change, since render passes the sheet's state in every time.
    void setPointsDown(bool down)
    {
        if (down != m_down) {
            m_down = down;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(tileShape(rect()), FusionLook::tile);
        const QSize arrow(FusionLook::px(10), FusionLook::px(7));
        const QFont font = FusionLook::font(12);
        const int textHeight = QFontMetrics(font).height();
        const int top = (height() - arrow.height() - FusionLook::px(8) - textHeight) / 2;
        // Read once for each direction and device, not at every paint.
        const qreal ratio = paintedRatio(painter);
        // A reference to the cached arrow for the current direction, so the assignment below fills
        // that slot and leaves the other one alone.
        QPixmap &picture = m_down ? m_downArrow : m_upArrow;
        if (picture.isNull() || picture.devicePixelRatio() != ratio)
            picture = FusionLook::picture(*m_texts, m_down ? LangImgKey::ic_down_arrow : LangImgKey::ic_up_arrow,
                                          {10, 7}, ratio);
        painter.drawPixmap(QRect(QPoint((width() - arrow.width()) / 2, top), arrow), picture);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, top + arrow.height() + FusionLook::px(8), width(), textHeight), Qt::AlignCenter,
                         m_texts->text(LangKey::more_style));
    }

private:
    std::shared_ptr<I18N> m_texts;
    bool m_down = false;
    QPixmap m_upArrow;
    QPixmap m_downArrow;
};

// The initialisers rely on the members' declaration order: m_texts is set before the tiles that
// copy it, and each tile exists before the tap that wraps it. The row starts in the same shape
// rebuildPictures gives an empty list, because a first state without pictures triggers no rebuild.
PanelListview::PanelListview(MoreStyleBloc &bloc, std::shared_ptr<ImageLoaderX> loader, std::shared_ptr<I18N> texts,
                             QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_loader(std::move(loader))
    , m_texts(std::move(texts))
    , m_row(new QHBoxLayout(this))
    , m_custom(new CustomTile(m_texts, nullptr))
    , m_customTap(new CommonTap([this] { m_bloc.add(PickCustomStyleEvent{}); }, m_custom, this))
    , m_more(new MoreTile(m_texts, nullptr))
    , m_moreTap(new CommonTap([] { sendEvent(MoreStyleDialog{}); }, m_more, this))
{
    m_failedText = new QLabel(m_texts->text(LangKey::style_load_fail_retry));
    m_failedText->setObjectName(QStringLiteral("styleListFailedText"));
    m_failedText->setFont(FusionLook::font(14));
    m_failedText->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_failed = new IconTap([this] { m_bloc.add(RetryStyleListEvent{}); }, m_failedText, this);
    m_failed->setObjectName(QStringLiteral("styleListFailed"));
    m_failed->setCursor(Qt::PointingHandCursor);
    // Hidden until a state reports the failure, so the strip does not show an error before the
    // list has been asked for.
    m_failed->hide();
    setObjectName(QStringLiteral("panelListview"));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(FusionLook::px(1));
    m_customTap->setObjectName(QStringLiteral("customTap"));
    m_moreTap->setObjectName(QStringLiteral("moreTap"));
    m_row->addWidget(m_customTap);
    m_row->addStretch(1);
    m_row->addWidget(m_failed);
    m_row->addStretch(1);
    m_row->addWidget(m_moreTap);
}

PanelListview::~PanelListview() = default;

QList<StyleTile *> PanelListview::pictureTiles() const
{
    return m_tiles;
}

// Hands out the tap around the tile, not the painted tile inside it.
QWidget *PanelListview::customTile() const
{
    return m_customTap;
}

QWidget *PanelListview::moreTile() const
{
    return m_moreTap;
}

QWidget *PanelListview::failedNotice() const
{
    return m_failed;
}

void PanelListview::render(const MoreStyleState &state)
{
    QStringList images;
    for (const PicItem &item : state.styleList.mid(0, shownPictures))
        images.append(item.img);
    // Compares only the images shown, so a picture beyond the first seven or a new selection
    // leaves the tiles and their loaded pictures in place.
    if (images != m_shownImages)
        rebuildPictures(state);
    // m_tiles and m_urls run in parallel, so index i names the same picture in both. A picture
    // from disk has an empty selected address and highlights no strip tile.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setSelected(!state.selectedStyleUrl.isEmpty() && m_urls.at(i) == state.selectedStyleUrl);
    // Must follow the rebuild, since it asks whether tiles exist now: a failure reported while
    // pictures are on show stays hidden.
    m_failed->setVisible(state.styleListFailed && m_tiles.isEmpty());
    m_custom->setPath(state.customStylePath);
    m_more->setPointsDown(state.sheetOpen);
}

void PanelListview::retranslate()
{
    m_failedText->setText(m_texts->text(LangKey::style_load_fail_retry));
    // The new language's text may be wider or narrower than the old one.
    m_failed->adjustSize();
    // The custom and more tiles paint their texts as they show.
    m_custom->update();
    m_more->update();
}

void PanelListview::rebuildPictures(const MoreStyleState &state)
{
    // Row: custom, (stretch, picture)..., stretch, more; without pictures the failed list's line
    // stands between two stretches.
    for (CommonTap *tap : std::as_const(m_pictureTaps))
        delete tap;
    // The four lists are filled together below and must be emptied together, or render would pair
    // tiles with the wrong addresses.
    m_pictureTaps.clear();
    m_tiles.clear();
    m_urls.clear();
    m_shownImages.clear();
    // takeAt hands over only the layout item. Deleting it drops the old stretches but leaves the
    // custom, failed and more widgets alive to be added again.
    while (m_row->count() > 0)
        delete m_row->takeAt(0);
    m_row->addWidget(m_customTap);
    if (state.styleList.isEmpty()) {
        m_row->addStretch(1);
        m_row->addWidget(m_failed);
    }
    const int side = FusionLook::px(tileSide);
    for (const PicItem &item : state.styleList.mid(0, shownPictures)) {
        // The full address is kept for the highlight, while the tile itself loads a thumbnail made
        // from it.
        const QString url = m_bloc.styles()->styleUrl(item);
        auto *tile = new StyleTile(m_loader->loadImage(ArtFusionUtils::thumbnail(url, thumbnailSide),
                                                       m_texts->img(LangImgKey::style_placeholder)),
                                   1, FusionLook::px(radius));
        tile->setFixedSize(side, side);
        // The item is captured by value, so the tap does not depend on the state's list staying as
        // it is.
        auto *tap = new CommonTap([this, item] { m_bloc.add(ChooseStyleEvent{item, ChooseStyleEvent::From::strip}); }, tile, this);
        tap->setObjectName(QStringLiteral("styleTile:") + QString::number(item.id));
        // One stretch before each picture and one before the more tile: seven pictures give eight
        // equal gaps across the row.
        m_row->addStretch(1);
        m_row->addWidget(tap);
        m_pictureTaps.append(tap);
        m_tiles.append(tile);
        m_urls.append(url);
        m_shownImages.append(item.img);
    }
    m_row->addStretch(1);
    m_row->addWidget(m_moreTap);
}

#include "moc_panel_listview.cpp"
