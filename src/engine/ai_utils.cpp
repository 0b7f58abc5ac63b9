#include "engine/ai_utils.h"

#include "core/file_copy.h"
#include "core/log_x.h"
#include "engine/crop_plan.h"
#include "model/params.h"
#include "model/ps_config.h"
#include "picture/picture_region.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegion>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

// Writes `picture` to `target` (created or replaced whole, never torn) as JPEG or PNG.
bool writePicture(const QImage &picture, const QString &target, bool jpeg)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, jpeg ? "jpg" : "png");
    writer.setQuality(jpeg ? AIUtils::jpegQuality : AIUtils::pngQuality);
    return writer.write(picture) && file.commit();
}

// The format of a canvas `picture` is drawn on: as deep as the picture (16 bits a channel where it
// has them), opaque or with alpha.
QImage::Format canvasFormat(const QImage &picture, bool opaque)
{
    const bool deep = picture.depth() == 64;
    if (opaque)
        return deep ? QImage::Format_RGBX64 : QImage::Format_RGB32;
    return deep ? QImage::Format_RGBA64_Premultiplied : QImage::Format_ARGB32_Premultiplied;
}

// Converts `picture` to `canvas`, a premultiplied format, in place. Qt 6.4 premultiplies
// straight 16-bit pixels wrongly, their alpha by itself too, both when it converts them (a pixel
// (255, 179, 117, alpha 181) is written out as (255, 252, 165, alpha 128)) and when it draws them
// 1:1 onto a premultiplied canvas; its scaled draws and its 8-bit paths are right. Those pixels
// are premultiplied here, one by one.
void premultiplyFor(QImage &picture, QImage::Format canvas)
{
    if (picture.format() != QImage::Format_RGBA64 || canvas != QImage::Format_RGBA64_Premultiplied) {
        picture.convertTo(canvas);
        return;
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(picture.scanLine(y));
        std::transform(line, line + picture.width(), line, [](QRgba64 pixel) { return pixel.premultiplied(); });
    }
    picture.reinterpretAsFormat(canvas);
}

// The top-left `cut` of the picture file at `source`, decoded once, and scaled to `result` when
// one is given. What the cut asks beyond the picture's own size stays transparent. The result goes
// into the user's document: it keeps the picture's depth and colour profile.
bool cutTopLeft(const QString &source, QSize cut, const QString &target, bool jpeg, QSize result = {})
{
    const QSize size = PictureRegion::sizeOf(source);
    if (!size.isValid())
        return false;
    const QRect inside = QRect(QPoint(0, 0), cut).intersected(QRect(QPoint(0, 0), size));
    if (inside.isEmpty())
        return false;
    // Only the cut is decoded: a PNG is read down to its last row, a JPEG decodes the lines it keeps.
    QImage picture = PictureRegion::stored(source, inside);
    if (picture.isNull())
        return false;
    if (result.isValid() && result != picture.size()) {
        // The export was scaled down to the engine's canvas; the result takes its place again.
        const QImage scaled = picture.scaled(result, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture = QImage();
        return writePicture(scaled, target, jpeg);
    }
    if (inside.size() != cut) {
        // Nothing is drawn: the picture takes the canvas' format itself (premultiplyFor), and the
        // copy's part beyond it is transparent.
        premultiplyFor(picture, canvasFormat(picture, false));
        const QImage padded = picture.copy(QRect(QPoint(0, 0), cut));
        picture = QImage();
        return writePicture(padded, target, jpeg);
    }
    return writePicture(picture, target, jpeg);
}

// A side of a widened canvas: finite, at least one pixel after truncation, at most the cap.
std::optional<int> canvasSide(double side)
{
    if (!std::isfinite(side))
        return std::nullopt;
    const double whole = std::trunc(side);
    if (whole < 1 || whole > AIUtils::largestSidePx)
        return std::nullopt;
    return static_cast<int>(whole);
}

QString sizeText(QSizeF size)
{
    return QStringLiteral("Size(%1, %2)")
        .arg(QString::number(size.width(), 'f', 1), QString::number(size.height(), 'f', 1));
}

} // namespace

bool AIUtils::cropFile(const Params &params, const PSConfig &config)
{
    const QString source = params.outputFolder + QStringLiteral("temp_") + params.ai_file_name;
    const QString target = params.outputFolder + params.ai_file_name;
    const CropPlan plan = CropPlan::of(config);
    switch (plan.kind) {
    case CropPlan::Kind::invalid:
        return false;
    case CropPlan::Kind::copy:
        // The engine may have written the result file itself.
        return !QFile::exists(source) || FileCopy::replacing(source, target);
    case CropPlan::Kind::cut:
        return cutTopLeft(source, plan.cut, target, target.endsWith(QLatin1String("jpg")));
    case CropPlan::Kind::scaleBack:
        return cutTopLeft(source, plan.cut, target, target.endsWith(QLatin1String("jpg")), plan.result);
    }
    return false;
}

QCoro::Task<bool> AIUtils::cropImage(Params params, PSConfig config)
{
    // The future is a named local: GCC 12 destroys a lambda's captures twice when the lambda is a
    // temporary inside a co_await expression.
    QFuture<bool> work = QtConcurrent::run([params = std::move(params), config = std::move(config)] {
        return cropFile(params, config);
    });
    co_return co_await work;
}

bool AIUtils::expendBytes(const QByteArray &bytes, QSizeF sourceSize, QSizeF newSize, const QString &outputPath,
                          QColor fill)
{
    const auto width = canvasSide(newSize.width());
    const auto height = canvasSide(newSize.height());
    if (!width || !height || !canvasSide(sourceSize.width()) || !canvasSide(sourceSize.height()))
        return false;
    // What the engine is sent keeps the picture's depth and colour profile.
    QImage picture = PictureRegion::stored(bytes);
    if (picture.isNull())
        return false;

    const bool opaque = fill.alpha() == 255 && !picture.hasAlphaChannel();
    QImage canvas(*width, *height, canvasFormat(picture, opaque));
    if (picture.hasAlphaChannel())
        premultiplyFor(picture, canvas.format());
    canvas.setColorSpace(picture.colorSpace());
    canvas.fill(fill);
    // A picture larger than the canvas (an export beyond the engine's largest size) is scaled down
    // whole; cutting it would send the engine a corner of it. The crop scales the result back.
    const QSizeF canvasSize(*width, *height);
    const bool fits = CropPlan::fits(sourceSize, canvasSize);
    const QRectF from(0, 0, sourceSize.width(), sourceSize.height());
    const QRectF drawn(QPointF(0, 0), fits ? sourceSize : QSizeF(CropPlan::fittedSize(sourceSize, canvasSize)));
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !fits);
    // The picture stretched by 2 px on every side lays its own edge pixels along its right and
    // bottom edges; the picture itself then covers all but that fringe. An opaque picture hides
    // everything below it, so the stretched copy is drawn only where it shows.
    const QRectF stretched = drawn.adjusted(-2, -2, 2, 2);
    if (!picture.hasAlphaChannel())
        painter.setClipRegion(QRegion(canvas.rect()).subtracted(QRegion(fits ? picture.rect() : drawn.toAlignedRect())));
    painter.drawImage(stretched, picture, from);
    painter.setClipping(false);
    if (fits)
        painter.drawImage(0, 0, picture);
    else
        painter.drawImage(drawn, picture, from);
    painter.end();

    LogX::d(QStringLiteral("expendImage oriSize:") + sizeText(sourceSize) + QStringLiteral(", newSize: ")
            + sizeText(newSize));
    return writePicture(canvas, outputPath, outputPath.endsWith(QLatin1String(".jpg")));
}

QCoro::Task<bool> AIUtils::expendImage(QByteArray bytes, QSizeF sourceSize, QSizeF newSize, QString outputPath,
                                       QColor fill)
{
    QFuture<bool> work = QtConcurrent::run([bytes = std::move(bytes), sourceSize, newSize,
                                            outputPath = std::move(outputPath), fill] {
        return expendBytes(bytes, sourceSize, newSize, outputPath, fill);
    });
    co_return co_await work;
}

QCoro::Task<bool> AIUtils::expendImageFromFile(QString path, QSizeF sourceSize, QSizeF newSize, QString outputPath)
{
    QFuture<bool> work = QtConcurrent::run([path = std::move(path), sourceSize, newSize,
                                            outputPath = std::move(outputPath)] {
        if (!QFile::exists(path))
            return true;
        if (sourceSize == newSize)
            return FileCopy::replacing(path, outputPath);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        return expendBytes(file.readAll(), sourceSize, newSize, outputPath, QColor(Qt::white));
    });
    co_return co_await work;
}

std::optional<QSizeF> AIUtils::adapterAISizeOther(QSizeF size)
{
    const double width = size.width();
    const double height = size.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    const double longSide = std::max(width, height);
    const double shortSide = std::min(width, height);
    const double target = longSide > 512 ? 1024 : 512;
    // In this order: 512 / 364 * 273 is a little above 384 in doubles and becomes 392.
    double scaled = target / longSide * shortSide;
    const double remainder = std::fmod(scaled, 8);
    if (remainder != 0)
        scaled += 8 - remainder;
    return width >= height ? QSizeF(target, scaled) : QSizeF(scaled, target);
}

bool AIUtils::containsChinese(const QString &text)
{
    for (const QChar unit : text) {
        if (unit.unicode() >= 0x4E00 && unit.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

QCoro::Task<bool> AIUtils::makeSmallCopy(QString source, QString target, int width)
{
    QFuture<bool> work = QtConcurrent::run([source = std::move(source), target = std::move(target), width] {
        return smallCopyFile(source, target, width);
    });
    co_return co_await work;
}

bool AIUtils::smallCopyFile(const QString &source, const QString &target, int width)
{
    const QSize size = PictureRegion::sizeOf(source);
    if (!size.isValid() || width < 1)
        return false;
    const int height = std::max(1, static_cast<int>(std::lround(double(size.height()) * width / size.width())));
    const QSize copy(width, height);
    // Averaged down a row at a time; a picture narrower than the copy is read whole and enlarged.
    QImage picture = PictureRegion::read(source, QRect(QPoint(0, 0), size), copy);
    if (picture.isNull())
        return false;
    if (picture.size() != copy)
        picture = picture.scaled(copy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return writePicture(picture, target, false);
}
