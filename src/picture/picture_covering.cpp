#include "picture/picture_covering.h"

#include "picture/picture_header.h"
#include "picture/picture_region.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// A JPEG's orientation tag as Qt's reader turns it; the other formats the program reads have none.
QImageIOHandler::Transformations turnOf(const PictureHeader &header)
{
    switch (header.orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// The orientation tag applied as Qt's reader applies it: mirrored first, then turned a quarter.
QImage turned(QImage picture, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone || picture.isNull())
        return picture;
    picture = picture.mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                               turn.testFlag(QImageIOHandler::TransformationFlip));
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        picture = picture.transformed(QTransform().rotate(90));
    return picture;
}

} // namespace

namespace PictureCovering {

QSize sizeFor(QSize own, QSize box)
{
    if (box.width() <= 0 || box.height() <= 0)
        return own;
    const QSize covering = own.width() <= box.width() || own.height() <= box.height()
        ? own
        : own.scaled(box, Qt::KeepAspectRatioByExpanding).boundedTo(own).expandedTo(QSize(1, 1));
    const qint64 most = qint64(boxesAtMost) * box.width() * box.height();
    const qint64 pixels = qint64(covering.width()) * covering.height();
    if (pixels <= most)
        return covering;
    const double scale = std::sqrt(double(most) / double(pixels));
    QSize size(std::max(1, qRound(covering.width() * scale)), std::max(1, qRound(covering.height() * scale)));
    // Rounded, the sides may hold a little more than the bound, a side of one pixel far more:
    // the longer side gives it up.
    if (qint64(size.width()) * size.height() > most) {
        if (size.width() >= size.height())
            size.setWidth(int(most / size.height()));
        else
            size.setHeight(int(most / size.width()));
    }
    return size;
}

QImage read(QIODevice *device, QSize box, qint64 wholeLimitBytes)
{
    return readTellingWhole(device, box, wholeLimitBytes).picture;
}

PictureRead readTellingWhole(QIODevice *device, QSize box, qint64 wholeLimitBytes)
{
    const PictureHeader header = PictureHeader::of(device);
    if (!header.isValid())
        return {};
    // The box is given as the picture shows, after its orientation tag; the picture is read as it
    // is stored.
    const QImageIOHandler::Transformations turn = turnOf(header);
    const bool quarter = turn.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize shown = sizeFor(quarter ? header.size.transposed() : header.size, box);
    const QSize stored = quarter ? shown.transposed() : shown;
    PictureRead read = PictureRegion::readTellingWhole(device, QRect(QPoint(0, 0), header.size), stored, wholeLimitBytes);
    read.picture = turned(std::move(read.picture), turn);
    return read;
}

QImage read(const QString &path, QSize box, qint64 wholeLimitBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return read(&file, box, wholeLimitBytes);
}

QImage read(const QByteArray &bytes, QSize box, qint64 wholeLimitBytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return read(&buffer, box, wholeLimitBytes);
}

} // namespace PictureCovering
