#include "picture/picture_covering.h"

#include "picture/picture_limits.h"
#include "picture/picture_region.h"

#include <QBuffer>
#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

// A JPEG's frame marker says how it is coded. A baseline or extended sequential frame (SOF0,
// SOF1) decodes at a reduced scale a band of rows at a time; a progressive one keeps every
// coefficient of the picture until its last scan, and the rarer kinds are taken alike. Reads the
// segments before the frame from the device's position; past `scanLimit` bytes of them it gives up.
bool jpegIsSequential(QIODevice *device)
{
    constexpr qint64 scanLimit = qint64(1) << 20;
    if (device->read(2) != QByteArray("\xFF\xD8", 2))
        return false;
    const qint64 start = device->pos();
    char byte = 0;
    while (device->pos() - start < scanLimit) {
        if (!device->getChar(&byte) || uchar(byte) != 0xFF)
            return false;
        // A marker may be padded with any number of 0xFF bytes.
        do {
            if (!device->getChar(&byte))
                return false;
        } while (uchar(byte) == 0xFF);
        const uchar code = uchar(byte);
        if (code == 0xC0 || code == 0xC1)
            return true;
        // Tables, restart markers and the like are no frames: DHT (C4), JPG (C8), DAC (CC).
        if (code >= 0xC2 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
            return false;
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        // A scan, a new image or the end before any frame: no picture Qt's reader takes either.
        if (code == 0xD8 || code == 0xD9 || code == 0xDA)
            return false;
        const QByteArray length = device->read(2);
        if (length.size() != 2)
            return false;
        const int segment = (uchar(length.at(0)) << 8) | uchar(length.at(1));
        if (segment < 2 || device->pos() + segment - 2 > device->size() || !device->seek(device->pos() + segment - 2))
            return false;
    }
    return false;
}

// A GIF is drawn on its logical screen, which its header may make far larger than the frame Qt's
// reader gives as its size: decoding it whole allocates the screen. Empty for other formats. Looks
// from the device's position, which it keeps.
QSize logicalScreen(QIODevice *device)
{
    const QByteArray head = device->peek(10);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return {};
    const auto word = [&head](int at) { return int(uchar(head.at(at))) | (int(uchar(head.at(at + 1))) << 8); };
    return QSize(word(6), word(8));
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
    if (box.width() <= 0 || box.height() <= 0 || own.width() <= box.width() || own.height() <= box.height())
        return own;
    return own.scaled(box, Qt::KeepAspectRatioByExpanding).boundedTo(own).expandedTo(QSize(1, 1));
}

bool decodesWhole(QIODevice *device)
{
    const qint64 start = device->pos();
    // The PNG header chunk comes first; its last byte names the interlacing.
    const QByteArray head = device->peek(29);
    if (head.startsWith(pngSignature))
        return !(head.size() == 29 && head.mid(12, 4) == "IHDR" && head.at(28) == 0);
    if (!head.startsWith(QByteArray("\xFF\xD8", 2)))
        return true;
    const bool sequential = jpegIsSequential(device);
    device->seek(start);
    return !sequential;
}

QImage read(QIODevice *device, QSize box, qint64 wholeLimitBytes)
{
    const qint64 start = device->pos();
    const bool whole = decodesWhole(device);
    const QSize screen = logicalScreen(device);
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize own = reader.size();
    if (own.isEmpty())
        return {};
    // What a whole decode allocates; a read a band at a time holds far less.
    const QSize canvas = own.expandedTo(screen);
    const qint64 bytes = qint64(canvas.width()) * canvas.height() * 4;
    if (bytes > (qint64(PictureLimits::decodeLimitMb()) << 20) || (whole && bytes > wholeLimitBytes))
        return {};
    // The box is given as the picture shows, after its orientation tag; the reader is asked for
    // the picture as it is stored.
    const QImageIOHandler::Transformations turn = reader.transformation();
    const bool quarter = turn.testFlag(QImageIOHandler::TransformationRotate90);
    const QSize shown = sizeFor(quarter ? own.transposed() : own, box);
    const QSize stored = quarter ? shown.transposed() : shown;
    if (!whole && reader.format() == "png") {
        if (!device->seek(start))
            return {};
        return turned(PictureRegion::read(device, QRect(QPoint(0, 0), own), stored), turn);
    }
    if (stored != own)
        reader.setScaledSize(stored);
    return reader.read();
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
