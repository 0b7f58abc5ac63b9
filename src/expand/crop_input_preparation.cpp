/*
 * Writes an expand generation's input files and its configuration from a copied editor model. The
 * order is fixed: the part of the picture inside the frame, the mask, the extended picture, then
 * the configuration, which is therefore saved only when all three pictures were written. The
 * coroutine waits for each picture before it begins the next. A failed step ends the run through
 * one helper that logs the message, shows it and returns it.
 */
#include "expand/crop_input_preparation.h"

#include "core/file_copy.h"
#include "core/json.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "core/utils.h"
#include "engine/ai_utils.h"
#include "expand/get_crop_frame_ui_capture.h"
#include "model/export_folder.h"
#include "picture/picture_crop.h"
#include "picture/picture_header.h"
#include "picture/picture_region.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

QString num(double value)
{
    return QString::number(value, 'g', 10);
}

// The part of the exported picture that shows in `scene`, read at no more than the size it is
// drawn at, and where it lies in the cut. A null picture when the file does not decode.
QImage decodeVisiblePart(const GetCropFrameUICapture &scene, const QString &path, QRectF &box)
{
    const QSize size = PictureRegion::sizeOf(path);
    // A file whose size cannot be read, or a frame that shows none of the picture, leaves `box`
    // untouched and gives a null picture, which the caller takes as a failure.
    if (!size.isValid())
        return {};
    const QRect region = scene.sourceRegion(size);
    if (region.isEmpty())
        return {};
    box = scene.regionBox(region, size);
    // Rounded up, so the part is not read smaller than it is drawn, and at least one pixel a side:
    // a box of 400.2 x 0.3 asks for 401 x 1.
    const QSize drawn(std::max(1, static_cast<int>(std::ceil(box.width()))),
                      std::max(1, static_cast<int>(std::ceil(box.height()))));
    return PictureRegion::read(path, region, drawn);
}

QByteArray jpegOf(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(AIUtils::jpegQuality);
    return writer.write(picture) ? bytes : QByteArray();
}

// The size it returns is that of the cut before widening, not `ai`, and it comes back only once
// the target has been written.
std::optional<QSize> renderAndWiden(const GetCropFrameUICapture &scene, const QString &picturePath, QSize ai,
                                    const QString &target)
{
    QImage cut;
    // A mask scene is drawn from the geometry alone, so `picturePath` is not opened for it.
    if (scene.isMask()) {
        cut = scene.render();
    } else {
        QRectF box;
        const QImage part = decodeVisiblePart(scene, picturePath, box);
        if (part.isNull())
            return std::nullopt;
        cut = scene.render(part, box);
    }
    if (cut.isNull())
        return std::nullopt;
    const QByteArray bytes = jpegOf(cut);
    if (bytes.isEmpty())
        return std::nullopt;
    // The size is taken before the pixels are released, since an empty QImage reports 0 x 0. The
    // release keeps the large cut out of memory while its JPEG is widened.
    const QSize size = cut.size();
    cut = QImage();
    if (!AIUtils::expendBytes(bytes, QSizeF(size), QSizeF(ai), target, scene.background()))
        return std::nullopt;
    return size;
}

} // namespace

QCoro::Task<bool> CropInputPreparation::captureOriImage(EditData geometry, Params params)
{
    if (!geometry.cropRect || geometry.psConfig.size.size() < 2)
        co_return false;
    const QRectF picture = geometry.imgRect;
    const QRectF inside = geometry.cropRect->intersected(picture);
    // Besides a frame that misses the picture, this keeps a zero width or height out of the
    // divisions below.
    if (inside.isEmpty() || picture.isEmpty())
        co_return false;
    const double width = geometry.psConfig.size[0];
    const double height = geometry.psConfig.size[1];
    // The overlap as fractions of the picture: with the picture from 100 to 500 and the frame from
    // 200 to 600, the overlap runs from 200 to 500 and gives 0.25 to 1.
    const QRectF fractions(QPointF((inside.left() - picture.left()) / picture.width(),
                                   (inside.top() - picture.top()) / picture.height()),
                           QPointF((inside.right() - picture.left()) / picture.width(),
                                   (inside.bottom() - picture.top()) / picture.height()));
    // Both with the horizontal pixels per unit: the picture keeps its proportions.
    const double perUnit = width / picture.width();
    // With 4000 px over 400 units there are 10 px per unit: an overlap of 300 units is 3000 px and
    // has to be cut, one of 400 units is the full width.
    const double visibleW = Utils::doubleRound(perUnit * inside.width());
    const double visibleH = Utils::doubleRound(perUnit * inside.height());

    const QString source = params.outputFolder + params.origin_file_name;
    const QString target = params.outputFolder + params.extend_ori_file_name;
    if (visibleW == width && visibleH == height) {
        // Only a picture is copied: its header is read, not its pixels.
        QFuture<bool> copying = QtConcurrent::run([source, target] {
            return PictureHeader::of(source).isValid() && FileCopy::replacing(source, target);
        });
        co_return co_await copying;
    }
    const PictureCrop::Outcome cut = co_await PictureCrop::downloadFormFileRectRatio(source, fractions, target);
    co_return cut == PictureCrop::Outcome::written;
}

QCoro::Task<std::optional<QSize>> CropInputPreparation::capture(GetCropFrameUICapture scene, QString picturePath,
                                                                QSize ai, QString target)
{
    // The future is a named local: GCC 12 destroys a lambda's captures twice when the lambda is a
    // temporary inside a co_await expression.
    QFuture<std::optional<QSize>> work = QtConcurrent::run([scene, picturePath, ai, target] {
        return renderAndWiden(scene, picturePath, ai, target);
    });
    co_return co_await work;
}

// Needs a frame and a picture of non-zero size, as both are divisors; run() calls it only after
// captureOriImage() has found them overlapping.
Json CropInputPreparation::extraData(const EditData &geometry)
{
    const QRectF frame = geometry.cropRect.value_or(QRectF());
    const QRectF picture = geometry.imgRect;
    const QPointF apart = frame.center() - picture.center();
    Json extra = Json::object();
    extra["offset"] = Json::array({geometry.convertUIToPx(apart.x()), geometry.convertUIToPx(apart.y())});
    // The first width over the present one: a picture scaled from 200 to 400 units gives 0.5.
    extra["scale"] = geometry.oriImgRect.width() / picture.width();
    // A picture centre at 150 in a frame from 100 to 300 gives 0.25; a centred picture gives 0.5
    // on both axes.
    extra["anchor"] = Json::array({(picture.center().x() - frame.left()) / frame.width(),
                                   (picture.center().y() - frame.top()) / frame.height()});
    extra["fixScale"] = 1;
    const QSizeF out = geometry.getOutImgSize();
    extra["frame"] = Json::array({out.width(), out.height()});
    return extra;
}

QCoro::Task<CropInputPreparation::Outcome> CropInputPreparation::run(EditData geometry, Params params,
                                                                     PSConfig config, Collaborators collaborators)
{
    // The copy only answers questions; nothing of the window is called through it.
    geometry.setHooks({});
    // The helpers capture by reference: they and what they refer to live in the coroutine's frame,
    // so the references hold across each wait.
    const auto stop = [&](const QString &message) {
        LogX::e(QStringLiteral("expand preparation stopped: ") + message);
        if (collaborators.toast)
            collaborators.toast(message);
        return Outcome{std::nullopt, message};
    };
    const auto preview = [&](const QString &path) {
        if (collaborators.setPreview)
            collaborators.setPreview(path);
    };

    const std::optional<QSizeF> aiSize = AIUtils::adapterAISizeOther(geometry.getOutImgSize());
    if (!geometry.hasFrame() || !aiSize)
        co_return stop(collaborators.noFrameText);

    preview(QString());
    co_await TimerService::instance().sleep(settleMs);

    const QSizeF out = geometry.getOutImgSize();
    const double outLong = std::max(out.width(), out.height());
    const QSize ai = aiSize->toSize();
    const double aiLong = std::max(ai.width(), ai.height());
    const double frameLong = std::max(geometry.cropRect->width(), geometry.cropRect->height());

    if (!co_await captureOriImage(geometry, params))
        co_return stop(captureFailedText);

    // AI pixels per editor unit: an AI long side of 1024 over a frame 512 units long gives 2.
    const double scale = aiLong / frameLong;
    const QString picturePath = params.outputFolder + params.origin_file_name;
    std::optional<QSize> size;
    // The mask first, then the extended picture: the size kept is the extended picture's.
    for (int pass = 0; pass < 2; ++pass) {
        const bool mask = pass == 0;
        const GetCropFrameUICapture scene(geometry, scale, mask);
        const QRect cut = scene.cut();
        LogX::d(QStringLiteral("截图尺寸 ratio:") + num(scale) + QStringLiteral(" |  w:") + QString::number(cut.width())
                + QStringLiteral(", h:") + QString::number(cut.height()) + QStringLiteral(" | wr:")
                + num(scene.exactSize().width()) + QStringLiteral(", wh:") + num(scene.exactSize().height()));
        const QString name = mask ? params.mask_file_name : params.extend_file_name;
        size = co_await capture(scene, picturePath, ai, params.outputFolder + name);
        if (!size)
            co_return stop(captureFailedText);
    }
    preview(params.outputFolder + params.extend_file_name);

    const Json extra = extraData(geometry);
    const double pictureScale = extra["scale"].get<double>();
    // Read before `size_ai` is replaced below. It serves the log line alone, so a configuration
    // without an earlier size, which gives 0 here, changes nothing in the result.
    const double previousLong = config.size_ai.size() >= 2 ? std::max(config.size_ai[0], config.size_ai[1]) : 0;
    LogX::d(QStringLiteral("高清修复倍数") + num(outLong * pictureScale / previousLong)
            + QStringLiteral(", 扩图最终尺寸 -> ") + num(outLong * pictureScale) + QStringLiteral(", ")
            + num(previousLong) + QStringLiteral(", scale=") + num(pictureScale));

    // AI pixels per output pixel: an output 2048 long made at 1024 gives 0.5.
    config.zoom = aiLong / outLong;
    config.size_expend = {static_cast<double>(ai.width()), static_cast<double>(ai.height())};
    // The cut's size before widening, while `size_expend` is the size after it. `size` has a value
    // here, as the loop returns otherwise.
    config.size_ai = {static_cast<double>(size->width()), static_cast<double>(size->height())};
    config.extraData = extra;
    ExportFolder::saveConfig(params.outputFolder + params.config_file_name, config);
    co_return Outcome{config, QString()};
}
