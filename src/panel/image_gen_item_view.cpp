/*
 * Draws one result tile and turns pointer movement and clicks into events for its logic object.
 * Everything visible follows from render(), which runs once in the constructor, after each state
 * change and directly on a hover change. It first settles which picture view is needed, then shows
 * or hides the hover layer and lays the children out. The hover flag is kept in the shared item
 * and not in the widget, so a tile rebuilt for the same item comes up in the same hover state.
 */
#include "panel/image_gen_item_view.h"

#include "core/i18n.h"
#include "panel/custom_image_view.h"
#include "panel/result_section.h"
#include "ui/controls/icon_tap.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/pictures/picture_icon.h"
#include "winkit/panel_look.h"

#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr double radius = 6;
constexpr double cornerIcon = 24;
constexpr double insertIcon = 36;
// A tile is about 150 design units wide, some 220 px on a dense display: the picture is decoded
// no larger than that needs, so a hundred results of 8192 px cost what a hundred thumbnails cost
// (about 400 KB each).
constexpr int decodedSide = 320;

// The dark layer over a hovered tile.
class HoverLayer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // An alpha of 128 out of 255 darkens the picture by about half, and the corners use the same
    // radius as the tile's own background.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect(), PanelLook::px(radius), PanelLook::px(radius));
        painter.fillPath(shape, QColor(0, 0, 0, 128));
    }
};

} // namespace

ImageGenItemView::ImageGenItemView(ImageGenItemBloc::Collaborators collaborators, std::shared_ptr<ImageListItem> item,
                                   std::shared_ptr<I18N> texts, std::shared_ptr<TipDialogWidgets> tipDialogs,
                                   QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::make_unique<ImageGenItemBloc>(std::move(collaborators), std::move(item)))
    , m_texts(std::move(texts))
    , m_tipDialogs(std::move(tipDialogs))
{
    setObjectName(QStringLiteral("resultTile:") + m_bloc->state().item->pid);
    setAttribute(Qt::WA_Hover);
    connect(m_bloc.get(), &BlocBase::stateChanged, this, &ImageGenItemView::render);
    m_bloc->add(ImageGenItemInitEvent{});
    render();
}

ImageGenItemView::~ImageGenItemView() = default;

QWidget *ImageGenItemView::insertButton() const
{
    return hoverShown() ? m_insert : nullptr;
}

QWidget *ImageGenItemView::downloadButton() const
{
    return hoverShown() ? m_download : nullptr;
}

QWidget *ImageGenItemView::deleteButton() const
{
    return hoverShown() ? m_delete : nullptr;
}

CustomImageView *ImageGenItemView::picture() const
{
    return m_section;
}

bool ImageGenItemView::hoverShown() const
{
    // isVisible() is also false while the tile or one of its parents is hidden, so the three
    // button getters return null then as well.
    return m_layer && m_layer->isVisible();
}

void ImageGenItemView::render()
{
    choosePicture();
    const bool hover = m_bloc->state().item->isHover;
    // The layer and its buttons are made on the first hover and afterwards only shown and hidden,
    // so a tile the pointer never touched carries none of them.
    if (hover && !m_layer) {
        m_layer = new HoverLayer(this);
        m_layer->setObjectName(QStringLiteral("hoverLayer"));
        const auto icon = [this](LangImgKey key, double side) {
            return new PictureIcon(PanelLook::picture(*m_texts, key, {side, side}),
                                   QSize(PanelLook::px(side), PanelLook::px(side)));
        };
        m_insert = new IconTap([this] { m_bloc->add(InsertPSEvent{}); }, icon(LangImgKey::ic_insert, insertIcon), m_layer);
        m_insert->setObjectName(QStringLiteral("insert"));
        m_insertText = PanelLook::label(QString(), 12, Qt::white, m_layer);
        m_insertText->setAlignment(Qt::AlignCenter);
        m_insertText->setObjectName(QStringLiteral("insertText"));
        // The label spans the tile's full width, so it must let the mouse through to what lies
        // under it.
        m_insertText->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_download = new IconTap([this] { m_bloc->add(ImageGenItemDownloadEvent{}); }, icon(LangImgKey::ic_download, cornerIcon), m_layer);
        m_download->setObjectName(QStringLiteral("download"));
        m_delete = new IconTap([this] { askDelete(); }, icon(LangImgKey::ic_delete, cornerIcon), m_layer);
        m_delete->setObjectName(QStringLiteral("delete"));
    }
    if (m_layer) {
        m_layer->setVisible(hover);
        // Set whenever the layer shows: the language may have changed since it was made.
        if (hover) {
            m_insertText->setText(m_texts->text(LangKey::insert_ps));
            m_layer->raise();
        }
        // A layer just made has no geometry yet, and a changed text may need another height, so
        // the layout is run by hand. The handler ignores its argument, which is why null will do.
        resizeEvent(nullptr);
    }
    update();
}

void ImageGenItemView::choosePicture()
{
    const ImageListItem &item = *m_bloc->state().item;
    // The small copy a cloud result comes with shows the same part at less cost: the section is
    // proportional.
    const QString path = QFileInfo::exists(item.resizeImg()) ? item.resizeImg() : item.aiImg();
    m_mode = ResultSection::hasSelection(item.psConfig) ? PictureMode::section : PictureMode::fitted;
    // render() runs on every hover change, so the view is kept while the path is the same;
    // otherwise it would be rebuilt each time the pointer enters or leaves.
    if (m_section && m_section->path() == path)
        return;
    // The QPointer is null on the first call, when this delete does nothing. The new view's
    // section function holds its own copy of the configuration, so it does not depend on the item.
    delete m_section;
    // The part that lands in Photoshop, never stretched: a result without a selection shows whole.
    m_section = new CustomImageView(
        [config = item.psConfig](QSizeF picture) { return QRectF(ResultSection::of(config, picture.toSize())); }, path,
        {}, decodedSide, this);
    m_section->setObjectName(QStringLiteral("picture"));
    m_section->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_section->setGeometry(rect());
    m_section->show();
    // A new child widget is stacked above its siblings, so the layer has to be brought back on top
    // of the picture.
    if (m_layer)
        m_layer->raise();
}

void ImageGenItemView::askDelete()
{
    if (!m_tipDialogs)
        return;
    // The answer may come after the grid has dropped this tile, so the callback holds a guarded
    // pointer and does nothing once the tile is gone.
    QPointer<ImageGenItemView> self(this);
    m_tipDialogs->showDeletePicDialog([self] {
        if (self)
            self->m_bloc->add(ImageGenItemDeleteEvent{self->m_bloc->state().item});
    });
}

void ImageGenItemView::setHover(bool hover)
{
    m_bloc->state().item->isHover = hover;
    // Shown at once: a pointer leaving the tile must not leave the layer behind until the next turn.
    render();
    // Sends the change through the logic object too, whose state change leads back to render().
    m_bloc->refresh();
}

void ImageGenItemView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHover(true);
}

void ImageGenItemView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHover(false);
}

void ImageGenItemView::resizeEvent(QResizeEvent *)
{
    if (m_section)
        m_section->setGeometry(rect());
    // The buttons and the label are created together with the layer, so this one test covers them
    // all.
    if (!m_layer)
        return;
    m_layer->setGeometry(rect());
    const int corner = PanelLook::px(cornerIcon);
    const int inset = PanelLook::px(6);
    m_delete->setGeometry(width() - corner - inset, inset, corner, corner);
    m_download->setGeometry(width() - corner - inset, height() - corner - inset, corner, corner);
    const int insert = PanelLook::px(insertIcon);
    const int textHeight = m_insertText->sizeHint().height();
    // Icon, gap and text are centred as one block. At a scale of 1, in a tile 150 high with a text
    // 16 high, top is (150 - 36 - 16 - 4) / 2 = 47: the icon covers 47 to 83 and the text 87 to
    // 103, which leaves 47 below.
    const int top = (height() - insert - textHeight - PanelLook::px(4)) / 2;
    m_insert->setGeometry((width() - insert) / 2, top, insert, insert);
    m_insertText->setGeometry(0, top + insert + PanelLook::px(4), width(), textHeight);
}

void ImageGenItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(rect(), PanelLook::px(radius), PanelLook::px(radius));
    // The picture is a child widget and paints over this, so the fill shows only where the picture
    // does not cover the tile.
    painter.fillPath(shape, PanelLook::field);
}

#include "moc_image_gen_item_view.cpp"
