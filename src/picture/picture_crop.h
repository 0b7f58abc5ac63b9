#pragma once

#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

// Cuts a part of a picture file, given as fractions of the picture's size, into a JPEG file (the
// crop and expand window's cut). Pictures reach 8192 px a side, so the work runs on a worker thread
// and only the cut region is decoded where the format allows it.
class PictureCrop {
public:
    enum class Outcome {
        written,
        unreadable,   // the source is missing or not a picture
        nothingLeft,  // the rectangle lies outside the picture, or has no area inside it
        unwritable,   // the target could not be written
    };

    // `ratios` holds left, top, right and bottom as fractions of the picture's width and height.
    // The rectangle is clamped to the picture; the target is written (replaced) only on success.
    // Arguments by value: the coroutine outlives its caller's temporaries.
    static QCoro::Task<Outcome> downloadFormFileRectRatio(QString source, QRectF ratios, QString target);

    // The same work on the calling thread.
    static Outcome cropFile(const QString &source, const QRectF &ratios, const QString &target);

    // The pixel rectangle of `ratios` on a picture of `size`, each edge cut toward zero, clamped to
    // the picture; empty when nothing of it lies inside.
    static QRect pixelRect(const QRectF &ratios, const QSize &size);
};
