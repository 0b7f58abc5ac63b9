#include "fusion/fusion_picture.h"

#include "core/error_guard.h"
#include "ui/pictures/image_loader_x.h"

#include <QPainter>
#include <QPainterPath>

FusionPicture::FusionPicture(Fit fit, std::shared_ptr<ImageLoaderX> loader, QWidget *parent)
    : QWidget(parent)
    , m_fit(fit)
    , m_loader(std::move(loader))
{
    setAttribute(Qt::WA_TranslucentBackground);
}

FusionPicture::~FusionPicture() = default;

void FusionPicture::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void FusionPicture::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_picture = QImage();
    m_decodedFor = QSize();
    update();
    emit pictureChanged();
    load();
}

void FusionPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A file decoded for a smaller box is decoded again; a network picture comes whole.
    const QSize wanted = size() * devicePixelRatioF();
    if (!m_path.isEmpty() && !m_path.startsWith(QLatin1String("http"))
        && (wanted.width() > m_decodedFor.width() * 1.25 || wanted.height() > m_decodedFor.height() * 1.25))
        load();
}

void FusionPicture::load()
{
    const int generation = ++m_generation;
    if (m_path.isEmpty())
        return;
    const QString path = m_path;
    const QSize target = size() * devicePixelRatioF();
    m_decodedFor = target;
    QPointer<FusionPicture> self(this);
    const std::shared_ptr<ImageLoaderX> loader = m_loader;
    ErrorGuard::spawn("FusionPicture", [self, path, target, loader, generation]() -> QCoro::Task<> {
        auto loading = ImageLoaderX::loadCovering(loader, path, target);
        std::optional<QImage> picture = co_await loading;
        if (!picture || !self || self->m_generation != generation)
            co_return;
        self->m_picture = std::move(*picture);
        self->update();
        emit self->pictureChanged();
    });
}

QRectF FusionPicture::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    const QSizeF own = m_picture.size();
    const QSizeF shown = own.scaled(size(), m_fit == Fit::cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void FusionPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(rect(), m_radius, m_radius);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(rect());
    }
    painter.drawImage(pictureRect(), m_picture);
}

#include "moc_fusion_picture.cpp"
