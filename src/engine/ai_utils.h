#pragma once

#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Params;
class PSConfig;

// The picture and text helpers of the generation code of the main panel and the tool windows.
// Pictures reach 8192 px a side: every picture helper decodes once and encodes once, on a worker
// thread, and completes on the caller's event loop. Failures are false, never exceptions.
class AIUtils {
public:
    // The codec settings of every picture written here. PNG: zlib level 1 (QImageWriter maps
    // quality q to level (100 - q) * 9 / 91); a higher level costs several times the time of the
    // whole cut for a few percent of file size, and the result only travels to Photoshop on this
    // machine.
    static constexpr int pngQuality = 80;
    static constexpr int jpegQuality = 100;
    // The largest side of a widened picture (expendImage).
    static constexpr int largestSidePx = 16384;
    // The sides of a picture every engine makes. Stable Diffusion draws in blocks of 8 pixels
    // (adapterAISizeOther rounds each side up to whole blocks), so no side is below one block;
    // the task servers take no side above 8192 pixels, the largest selection the program sends
    // (PictureLimits::largestSelectionPx).
    static constexpr int engineSideMinPx = 8;
    static constexpr int engineSideMaxPx = 8192;

    // Makes the result file (`ai_file_name`) of a generation from the engine's raw output
    // ("temp_" + `ai_file_name`) in `output_folder`: the top-left part the geometry names (see
    // CropPlan), or a copy when nothing was widened (true also when there is no raw file). A
    // target name ending in "jpg" is written as JPEG, any other as PNG. Arguments by value: the
    // coroutine outlives its caller's temporaries.
    static QCoro::Task<bool> cropImage(Params params, PSConfig config);
    // The same work on the calling thread.
    static bool cropFile(const Params &params, const PSConfig &config);

    // Widens the picture file at `path` to `newSize` with white (expendImage); a copy when the
    // sizes are equal; true and nothing written when there is no file.
    static QCoro::Task<bool> expendImageFromFile(QString path, QSizeF sourceSize, QSizeF newSize, QString outputPath);
    // The picture at the top-left of a `newSize` canvas filled with `fill`, with a 2-pixel fringe
    // of its own edge along its right and bottom edges; JPEG for an output name ending in ".jpg",
    // else PNG. False when the bytes are no picture, a size is unusable or the write fails.
    static QCoro::Task<bool> expendImage(QByteArray bytes, QSizeF sourceSize, QSizeF newSize, QString outputPath,
                                         QColor fill);
    static bool expendBytes(const QByteArray &bytes, QSizeF sourceSize, QSizeF newSize, const QString &outputPath,
                            QColor fill);

    // The size an engine generates at for a picture of `size`: the long side 512 (up to 512) or
    // 1024, the short side in proportion rounded up to a multiple of 8. Nothing for a size with a
    // side that is not a positive finite number.
    static std::optional<QSizeF> adapterAISizeOther(QSizeF size);

    // A small PNG copy of the picture file `source`, `width` pixels wide and as high as keeps its
    // proportions, decoded at that size (a big picture is never held whole). False when the
    // source is not a readable picture or the write fails.
    static QCoro::Task<bool> makeSmallCopy(QString source, QString target, int width);
    static bool smallCopyFile(const QString &source, const QString &target, int width);

    // Whether one UTF-16 unit lies in the CJK Unified Ideographs block (U+4E00 to U+9FFF).
    static bool containsChinese(const QString &text);
};
