#include "toolwin/render_image.h"

#include "core/error_guard.h"
#include "platform/screen_adapter2.h"
#include "ui/pictures/image_loader_x.h"

#include <QPointer>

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

    QPointer<PictureView> view(m_picture);
    const QSize target = sized ? m_box * devicePixelRatioF() : QSize();
    ErrorGuard::spawn("RenderImage", [view, path, target, loader]() -> QCoro::Task<> {
        auto loading = ImageLoaderX::loadCovering(loader, path, target);
        const std::optional<QImage> picture = co_await loading;
        if (!picture || !view)
            co_return;
        if (picture->isNull())
            view->showError(QPixmap(), QSize());
        else
            view->showPicture(*picture, 0);
        if (auto *box = qobject_cast<RenderImage *>(view->parentWidget()))
            box->placePicture();
    });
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
    const QSize own = m_picture->sizeHint().expandedTo(QSize(0, 0));
    m_picture->resize(own);
    m_picture->move((width() - own.width()) / 2, (height() - own.height()) / 2);
}

#include "moc_render_image.cpp"
