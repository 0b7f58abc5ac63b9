/*
 * Draws a horizontal row of square history thumbnails between two arrows, with an optional
 * generating tile in front. The strip keeps no selection or hover state of its own: tiles report
 * taps and pointer changes through the actions given at construction, and the owner answers by
 * calling show() with the new state. show() rebuilds the tiles only when the list of pids or the
 * generating flag differs from what it last built; otherwise it just moves the ring and the hover
 * mark. Scrolling goes through the hidden horizontal scroll bar, whose value and range also decide
 * how bright the arrows are.
 */
#include "expand/extend_history_strip.h"

#include "core/i18n.h"
#include "core/lang_img_key.h"
#include "expand/extend_image_panel_bloc.h"
#include "platform/screen_adapter2.h"
#include "toolwin/arrow.h"
#include "toolwin/render_image.h"
#include "ui/controls/icon_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using DesignPixels::d;

// The ring of the selected tile: the blue of the active insert button, top to bottom.
QLinearGradient ringGradient(const QRectF &box)
{
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgba(0xFF39B0FA));
    gradient.setColorAt(1, QColor::fromRgba(0xFF1C62F2));
    return gradient;
}

// A tile of the strip: the ring, the picture (or the generating box) inside it, and over it the
// hover mark with its delete icon.
class StripTile : public QWidget {
public:
    // Either callback may be empty; both are tested before they are called. The generating tile
    // passes an empty onHover and so reports no hover.
    StripTile(std::function<void()> onTap, std::function<void(bool)> onHover, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
        , m_onHover(std::move(onHover))
    {
        setFixedSize(d(ExtendHistoryStrip::tileSize), d(ExtendHistoryStrip::tileSize));
        setCursor(Qt::PointingHandCursor);
    }
    void setRinged(bool ringed)
    {
        if (m_ringed != ringed) {
            m_ringed = ringed;
            update();
        }
    }
    // The hover overlay, a child of the tile. It stays null for the generating tile, so code that
    // walks the tiles has to test it.
    QWidget *mark = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_ringed)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath ring;
        const QRectF box(rect());
        // Two nested rounded rectangles in one path: under QPainterPath's default odd-even fill
        // the inner one becomes a hole, leaving a band sd(2) wide. The inner radius is the outer
        // one less the band, 8 - 2 = 6, which keeps the band even around the corners.
        ring.addRoundedRect(box, sd(8), sd(8));
        ring.addRoundedRect(box.adjusted(sd(2), sd(2), -sd(2), -sd(2)), sd(6), sd(6));
        painter.fillPath(ring, ringGradient(box));
    }
    // Qt sends a parent no leave event when the pointer moves onto its child, so showing the mark
    // under the pointer, or reaching the delete icon, does not end the tile's hover.
    void enterEvent(QEnterEvent *) override
    {
        if (m_onHover)
            m_onHover(true);
    }
    void leaveEvent(QEvent *) override
    {
        if (m_onHover)
            m_onHover(false);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the tile before release does not count as a tap. The
        // callback comes last because it may lead to a rebuild of the strip.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    std::function<void(bool)> m_onHover;
    bool m_ringed = false;
};

// The generating tile's box: the text on dark grey, in the language of the moment it paints.
class GeneratingBox : public QWidget {
public:
    GeneratingBox(std::shared_ptr<I18N> texts, QWidget *parent)
        : QWidget(parent)
        , m_texts(std::move(texts))
    {
        // Clicks fall through to the tile beneath, which owns the tap handler.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFF262626));
        painter.drawRoundedRect(QRectF(rect()), sd(6), sd(6));
        const TextStyle style = Font_Regular_400(Qt::white, 12);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         m_texts ? m_texts->text(LangKey::generating) : QStringLiteral("generating"));
    }

private:
    std::shared_ptr<I18N> m_texts;
};

// The hover mark: black at half over the picture, the delete icon at its bottom right.
class HoverMark : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawRoundedRect(QRectF(rect()), sd(6), sd(6));
    }
};

} // namespace

ExtendHistoryStrip::ExtendHistoryStrip(std::shared_ptr<I18N> texts, std::shared_ptr<ImageLoaderX> loader,
                                       Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_loader(std::move(loader))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("extendHistoryStrip"));
    m_left = new Arrow(true, [this] { scrollBy(true); }, Qt::white);
    m_left->setObjectName(QStringLiteral("leftArrow"));
    m_right = new Arrow(false, [this] { scrollBy(false); }, Qt::white);
    m_right->setObjectName(QStringLiteral("rightArrow"));
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still work: they hold the scroll position and range that scrollBy()
    // animates and updateArrows() reads.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its own width instead of being squeezed into the viewport; the excess width is
    // what gives the bar a range to scroll.
    m_scroll->setWidgetResizable(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(d(tileGap));
    m_scroll->setWidget(m_row);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(d(10), 0, d(10), 0);
    layout->setSpacing(d(10));
    layout->addWidget(m_left, 0, Qt::AlignVCenter);
    layout->addWidget(m_scroll, 1, Qt::AlignVCenter);
    layout->addWidget(m_right, 0, Qt::AlignVCenter);
    m_scroll->setFixedHeight(d(tileSize));
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ExtendHistoryStrip::updateArrows);
    // The range changes when the row or the strip changes width, which can alter what lies beyond
    // an end without the value moving.
    connect(bar, &QScrollBar::rangeChanged, this, &ExtendHistoryStrip::updateArrows);
    updateArrows();
}

void ExtendHistoryStrip::show(const QList<ImageListItem> &history, bool generating, const QString &selectedPid,
                              int hoverIndex)
{
    QStringList pids;
    for (const ImageListItem &item : history)
        pids.append(item.pid);
    // Hover and selection changes arrive here too, and must not rebuild: that would destroy the
    // tile under the pointer. Between rebuilds the tiles' callbacks keep the item copies they
    // captured, since only pids are compared.
    if (pids != m_shownPids || generating != m_shownGenerating) {
        m_shownPids = pids;
        m_shownGenerating = generating;
        // Deletion is deferred because this call may come from inside a tile's own mouse handler,
        // which still has to return.
        for (QWidget *tile : std::as_const(m_tiles))
            tile->deleteLater();
        m_tiles.clear();
        const QString deleteIcon = m_texts ? m_texts->imgFile(LangImgKey::ic_delete) : QString();
        int index = 0;
        if (generating) {
            auto *tile = new StripTile([this] {
                // An empty optional stands for the generating tile, which has no history item.
                if (m_actions.select)
                    m_actions.select(std::nullopt);
            }, {}, m_row);
            tile->setObjectName(QStringLiteral("generatingTile"));
            auto *box = new GeneratingBox(m_texts, tile);
            box->setGeometry(d(2), d(2), d(tileSize - 4), d(tileSize - 4));
            m_tiles.append(tile);
            ++index;
        }
        for (const ImageListItem &item : history) {
            // The position in the whole row, generating tile included: while generating, the first
            // history item reports 1, otherwise 0. hoverIndex is compared on the same count.
            const int at = index++;
            auto *tile = new StripTile([this, item] {
                if (m_actions.select)
                    m_actions.select(item);
            }, [this, at](bool inside) {
                // -1 reports that the pointer has left the tile.
                if (m_actions.hover)
                    m_actions.hover(inside ? at : -1);
            }, m_row);
            tile->setObjectName(QStringLiteral("historyTile"));
            auto *picture = new RenderImage(item.aiImg(), QSizeF(tileSize - 4, tileSize - 4), PictureView::Fit::cover,
                                            m_loader, tile);
            picture->setAttribute(Qt::WA_TransparentForMouseEvents);
            picture->setGeometry(d(2), d(2), d(tileSize - 4), d(tileSize - 4));
            auto *mark = new HoverMark(tile);
            mark->setGeometry(d(1), d(1), d(82), d(82));
            auto *remove = new IconTap([this, item] {
                if (m_actions.remove)
                    m_actions.remove(item);
            }, new PictureIcon(packagedPicture(deleteIcon), QSize(d(14), d(14))), mark);
            remove->setObjectName(QStringLiteral("deleteMark"));
            remove->setFixedSize(d(20), d(20));
            // Reads the sizes of the mark and the icon, so both must be set before. At a scale of
            // 1 the icon lands at 82 - 20 - 2 = 60 on both axes.
            remove->move(mark->width() - remove->width() - d(2), mark->height() - remove->height() - d(2));
            mark->hide();
            tile->mark = mark;
            m_tiles.append(tile);
        }
        for (QWidget *tile : std::as_const(m_tiles))
            m_rowLayout->addWidget(tile);
        m_row->adjustSize();
    }
    for (int i = 0; i < m_tiles.size(); ++i) {
        auto *tile = static_cast<StripTile *>(m_tiles[i]);
        const bool isGenerating = generating && i == 0;
        if (isGenerating) {
            // An empty selectedPid means that the generating tile is the selected one.
            tile->setRinged(selectedPid.isEmpty());
            continue;
        }
        // Turns a row position into a history index: while generating, tile 2 is history[1]. It
        // stays in range because the tiles were built from a list with the same pids, hence the
        // same length.
        const int item = i - (generating ? 1 : 0);
        // The emptiness test keeps an item with an empty pid from being ringed when nothing in the
        // history is selected.
        tile->setRinged(!selectedPid.isEmpty() && history[item].pid == selectedPid);
        if (tile->mark)
            tile->mark->setVisible(i == hoverIndex);
    }
    updateArrows();
}

void ExtendHistoryStrip::retranslate()
{
    // The generating tile paints its text as it shows.
    for (QWidget *tile : std::as_const(m_tiles))
        tile->update();
}

// Returns the delete icon of the tile at a row position, or null when the index is out of range,
// the tile has no mark or its mark is hidden. The strip owns the widget, and the next rebuild
// deletes it.
QWidget *ExtendHistoryStrip::deleteMark(int index) const
{
    if (index < 0 || index >= m_tiles.size())
        return nullptr;
    auto *tile = static_cast<StripTile *>(m_tiles[index]);
    // isVisibleTo() asks only whether the mark is hidden relative to its tile, so the answer holds
    // even while the strip itself is not on screen.
    return tile->mark && tile->mark->isVisibleTo(tile) ? tile->mark->findChild<QWidget *>(QStringLiteral("deleteMark"))
                                                        : nullptr;
}

void ExtendHistoryStrip::scrollBy(bool left)
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    const double offset = bar->value();
    // Beyond either end the bar stops at it.
    const double target = ExtendImagePanelBloc::arrowTarget(left, offset, bar->maximum());
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(scrollMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Starts from the present value, so a click during a running scroll carries on from where the
    // row stands.
    animation->setStartValue(bar->value());
    // Clamped so that the easing ends exactly at the limit: with a range of 0 to 300, a target of
    // 420 becomes 300.
    animation->setEndValue(qBound(bar->minimum(), qRound(target), bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ExtendHistoryStrip::updateArrows()
{
    const QScrollBar *bar = m_scroll->horizontalScrollBar();
    const QColor dim(255, 255, 255, 128);
    // An arrow is white when at least 5 units of scrolling remain on its side, else half
    // transparent. With a range of 0 to 300 the left one lights from 5 and the right one stays lit
    // up to 295; with no range both are dim.
    m_left->setColour(bar->value() >= bar->minimum() + 5 ? QColor(Qt::white) : dim);
    m_right->setColour(bar->maximum() - bar->value() >= 5 ? QColor(Qt::white) : dim);
}

#include "moc_extend_history_strip.cpp"
