#include "picture/picture_crop.h"

#include "picture/picture_region.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int jpegQuality = 100;

// The span [start, start + length) of one axis, in whole pixels cut toward zero, clamped to the
// picture's side; false when nothing of it is inside or a value is not a number.
bool clampSpan(double startFraction, double endFraction, int side, int &from, int &to)
{
    const double start = std::trunc(startFraction * side);
    const double length = std::trunc((endFraction - startFraction) * side);
    if (!std::isfinite(start) || !std::isfinite(length) || length <= 0)
        return false;
    const double lo = std::clamp(start, 0.0, static_cast<double>(side));
    const double hi = std::clamp(start + length, 0.0, static_cast<double>(side));
    from = static_cast<int>(lo);
    to = static_cast<int>(hi);
    return to > from;
}

} // namespace

QRect PictureCrop::pixelRect(const QRectF &ratios, const QSize &size)
{
    int left = 0, right = 0, top = 0, bottom = 0;
    if (!clampSpan(ratios.left(), ratios.right(), size.width(), left, right)
        || !clampSpan(ratios.top(), ratios.bottom(), size.height(), top, bottom))
        return {};
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

PictureCrop::Outcome PictureCrop::cropFile(const QString &source, const QRectF &ratios, const QString &target)
{
    const QSize size = PictureRegion::sizeOf(source);
    if (!size.isValid())
        return Outcome::unreadable;
    const QRect cut = pixelRect(ratios, size);
    if (cut.isEmpty())
        return Outcome::nothingLeft;
    // Only the cut is held: a PNG is read down to the cut's last row, a JPEG decodes only the
    // clipped lines. The cut goes to the engine as the picture it came from: with its profile, at
    // the 8 bits a channel the JPEG keeps.
    const QImage picture =
        PictureRegion::stored(source, cut, PictureLimits::decodeLimitBytes(), PictureRegion::Depth::eightBits);
    if (picture.isNull())
        return Outcome::unreadable;

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::unwritable;
    QImageWriter writer(&file, "jpg");
    writer.setQuality(jpegQuality);
    if (!writer.write(picture) || !file.commit())
        return Outcome::unwritable;
    return Outcome::written;
}

QCoro::Task<PictureCrop::Outcome> PictureCrop::downloadFormFileRectRatio(QString source, QRectF ratios, QString target)
{
    // The future is a named local: GCC 12 destroys a lambda's captures twice when the lambda is a
    // temporary inside a co_await expression.
    QFuture<Outcome> work = QtConcurrent::run([source, ratios, target] { return cropFile(source, ratios, target); });
    co_return co_await work;
}
