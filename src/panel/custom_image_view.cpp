#include "panel/custom_image_view.h"

#include <QImageReader>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/error_guard.h"

namespace {

QImage decodeFile(const QString &path)
{
    return QImageReader(path).read();
}

} // namespace

CustomImageView::CustomImageView(QRectF section, QString path, SizeListener onPainted, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
    , m_path(std::move(path))
    , m_onPainted(std::move(onPainted))
{
    load();
}

void CustomImageView::setSection(QRectF section)
{
    m_section = section;
    if (m_picture.isNull())
        load();
    update();
}

QRectF CustomImageView::clampedSection(const QRectF &section, const QSizeF &picture)
{
    QRectF clamped = section;
    clamped.setRight(std::min(picture.width(), section.right()));
    clamped.setBottom(std::min(picture.height(), section.bottom()));
    return clamped;
}

QRectF CustomImageView::destination(const QRectF &clamped, const QSizeF &box)
{
    const double w = clamped.width();
    const double h = clamped.height();
    // A section of no area (a selection of zero size, or one that starts at the picture's edge)
    // has no scale; drawing it would divide by zero.
    if (!(w > 0) || !(h > 0) || box.isEmpty())
        return {};
    const double scale = std::min(box.width() / w, box.height() / h);
    const QSizeF painted(w * scale, h * scale);
    return QRectF(QPointF((box.width() - painted.width()) / 2, (box.height() - painted.height()) / 2), painted);
}

void CustomImageView::load()
{
    if (m_loading || m_path.isEmpty())
        return;
    m_loading = true;
    QPointer<CustomImageView> self(this);
    ErrorGuard::spawn("CustomImageView::load", [self, path = m_path]() -> QCoro::Task<> {
        // A function and its argument, not a lambda: a lambda made inside the awaited expression
        // is destroyed twice by the compiler's coroutine code (GCC 12).
        const QImage picture = co_await QtConcurrent::run(decodeFile, path);
        if (!self)
            co_return;
        self->m_loading = false;
        if (picture.isNull())
            co_return;
        self->m_picture = picture;
        self->update();
        emit self->loaded();
    });
}

void CustomImageView::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    m_section = clampedSection(m_section, m_picture.size());
    const QRectF target = destination(m_section, size());
    if (target.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture, m_section);
    if (m_onPainted)
        m_onPainted(target.width(), target.height());
}
