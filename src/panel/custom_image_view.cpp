/*
 * Decodes one section of a picture file on a worker thread and paints it centred in the widget.
 * The constructors and setSection store a rule and call load, which runs decodeSection and copies
 * its result into the members paintEvent reads. One decode runs at a time; a version number shows
 * whether the rule changed meanwhile, and then load runs again. A failed decode leaves the
 * previous cut in place.
 */
#include "panel/custom_image_view.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/error_guard.h"
#include "picture/picture_region.h"

namespace {

QSize scaledDown(QSize size, int maxSide)
{
    if (maxSide <= 0 || std::max(size.width(), size.height()) <= maxSide)
        return size;
    // With a limit of 100, a 4000 x 10 size scales to 100 x 0 in whole numbers; expandedTo makes
    // it 100 x 1.
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo({1, 1});
}

} // namespace

CustomImageView::CustomImageView(QRectF section, QString path, SizeListener onPainted, int maxSide, QWidget *parent)
    : CustomImageView([section](QSizeF) { return section; }, std::move(path), std::move(onPainted), maxSide, parent)
{
}

CustomImageView::CustomImageView(SectionRule rule, QString path, SizeListener onPainted, int maxSide, QWidget *parent)
    : QWidget(parent)
    , m_rule(std::move(rule))
    , m_path(std::move(path))
    , m_onPainted(std::move(onPainted))
    , m_maxSide(maxSide)
{
    load();
}

void CustomImageView::setSection(QRectF section)
{
    // The version test matters when the section goes from A to B and back to A while B is
    // decoding: the held cut still shows A, but B's result is about to replace it, so A must be
    // asked for again.
    if (!m_cut.isNull() && m_cutVersion == m_ruleVersion && section == m_cutSection)
        return;
    m_rule = [section](QSizeF) { return section; };
    ++m_ruleVersion;
    load();
    update();
}

QRectF CustomImageView::shownSection() const
{
    return m_cut.isNull() ? QRectF() : clampedSection(m_cutSection, m_full);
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
    // A 200 x 100 section in a 300 x 300 box gets min(1.5, 3) = 1.5, so it is painted 300 x 150
    // with its top at 75.
    const double scale = std::min(box.width() / w, box.height() / h);
    const QSizeF painted(w * scale, h * scale);
    return QRectF(QPointF((box.width() - painted.width()) / 2, (box.height() - painted.height()) / 2), painted);
}

CustomImageView::Cut CustomImageView::decodeSection(const QString &path, const SectionRule &rule, int maxSide)
{
    Cut cut;
    // Every picture the program reads tells its size in its header.
    cut.full = PictureRegion::sizeOf(path);
    if (!cut.full.isValid())
        return {};
    cut.section = rule(QSizeF(cut.full));
    const QRectF clamped = clampedSection(cut.section, cut.full);
    if (!(clamped.width() > 0) || !(clamped.height() > 0))
        return cut;
    // toAlignedRect rounds outwards to whole pixels. The intersection also cuts a negative left or
    // top, which clampedSection lets through.
    cut.area = clamped.toAlignedRect() & QRect(QPoint(0, 0), cut.full);
    if (cut.area.isEmpty())
        return cut;
    cut.picture = PictureRegion::read(path, cut.area, scaledDown(cut.area.size(), maxSide));
    return cut;
}

void CustomImageView::load()
{
    // A call during a decode is not lost: setSection has raised the version, and the running
    // decode loads again when it ends.
    if (m_loading || m_path.isEmpty())
        return;
    m_loading = true;
    // Becomes null if the widget is destroyed during the wait, so it is tested before any member
    // is touched.
    QPointer<CustomImageView> self(this);
    ErrorGuard::spawn("CustomImageView::load", [self, path = m_path, rule = m_rule, version = m_ruleVersion,
                                                maxSide = m_maxSide]() -> QCoro::Task<> {
        // A function and its arguments, not a lambda: a lambda made inside the awaited expression
        // is destroyed twice by the compiler's coroutine code (GCC 12).
        const Cut cut = co_await QtConcurrent::run(&CustomImageView::decodeSection, path, rule, maxSide);
        if (!self)
            co_return;
        // Must come before the load at the end, which would return at once while the flag is set.
        self->m_loading = false;
        if (!cut.picture.isNull()) {
            self->m_cut = cut.picture;
            self->m_area = cut.area;
            self->m_full = cut.full;
            self->m_cutSection = cut.section;
            self->m_cutVersion = version;
            self->update();
            emit self->loaded();
        }
        // The section changed while this one was decoded.
        if (self->m_ruleVersion != version && !cut.full.isEmpty())
            self->load();
    });
}

void CustomImageView::paintEvent(QPaintEvent *)
{
    if (m_cut.isNull())
        return;
    const QRectF section = clampedSection(m_cutSection, m_full);
    const QRectF target = destination(section, size());
    if (target.isEmpty())
        return;
    // The section in the cut's pixels: the cut holds the whole pixels around it, scaled.
    const double sx = double(m_cut.width()) / m_area.width();
    const double sy = double(m_cut.height()) / m_area.height();
    // For an area starting at x = 10, 20 wide and held 10 wide, sx is 0.5, so a section starting
    // at 12 begins at cut pixel 1.
    const QRectF source((section.left() - m_area.left()) * sx, (section.top() - m_area.top()) * sy,
                        section.width() * sx, section.height() * sy);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_cut, source);
    if (m_onPainted)
        m_onPainted(target.width(), target.height());
}

#include "moc_custom_image_view.cpp"
