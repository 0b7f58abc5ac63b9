/*
 * Shows one picture centred in a fixed box, scaling the box from design units once in the
 * constructor. The view's own size can change as loading proceeds, so placePicture() runs again on
 * each state change and resize. An empty path creates no view, and m_picture stays null.
 */
#include "toolwin/render_image.h"

#include "platform/screen_adapter2.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/pictures/sized_picture.h"

RenderImage::RenderImage(const QString &path, QSizeF designSize, std::optional<PictureView::Fit> fit,
                         std::shared_ptr<ImageLoaderX> loader, QWidget *parent)
    : QWidget(parent)
    , m_path(path)
    , m_box(qRound(sd(designSize.width())), qRound(sd(designSize.height())))
{
    setObjectName(QStringLiteral("renderImage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(m_box);
    if (path.isEmpty())
        return;
    const bool sized = m_box.width() > 0 && m_box.height() > 0;
    const bool network = path.startsWith(QLatin1String("http"));
    const PictureView::Fit shown = fit.value_or(network ? PictureView::Fit::cover : PictureView::Fit::contain);
    m_picture = new PictureView(shown, sized ? m_box : QSize(), this);
    placePicture();

    // Connected before the load starts, so that no change of state is missed.
    connect(m_picture, &PictureView::stateChanged, this, &RenderImage::placePicture);
    // A box without a side shows the picture at its own size.
    m_picture->showSized(std::make_unique<SizedPicture>(loader ? loader->handle() : ImageLoaderX::Handle(), path),
                         QPixmap(), QPixmap(), QSize(), 0, !sized);
}

void RenderImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePicture();
}

void RenderImage::placePicture()
{
    if (!m_picture)
        return;
    // An invalid hint of -1 x -1 becomes 0 x 0. A picture 140 wide in a box of 100 lands at x =
    // -20, cut equally on both sides.
    const QSize own = m_picture->sizeHint().expandedTo(QSize(0, 0));
    m_picture->resize(own);
    m_picture->move((width() - own.width()) / 2, (height() - own.height()) / 2);
}

#include "moc_render_image.cpp"
