#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <limits>

class QIODevice;

// What a picture's own header says of it, read from the bytes without decoding a pixel, for the
// formats the program reads from outside: PNG, JPEG, WebP, GIF, BMP and icons (ICO, CUR). Qt's
// readers are not asked: an icon's directory gives at most 256 px for a PNG that its reader then
// decodes at its own size, and Qt's PNG reader inflates every text chunk before it answers. Any
// other format is refused: no picture the program reads comes in one (the engines answer in PNG,
// JPEG or WebP, users pick PNG, JPEG, WebP or BMP files), and a format left out cannot surprise.
struct PictureHeader {
    enum class Format { none, png, jpeg, webp, gif, bmp, ico };

    Format format = Format::none;
    // The stored picture's size, before any orientation tag: what a whole decode allocates.
    QSize size;
    // Read a band of rows at a time without holding the picture: a PNG without interlacing, a
    // JPEG of one scan. The others are decoded whole.
    bool bandwise = false;
    // Where a PNG starts, from the header's position: 0 for a PNG file, the entry's offset in an
    // icon that holds one; -1 for no PNG.
    qint64 pngAt = -1;

    // A JPEG's orientation tag (1 to 8, from its Exif segment), 0 for none and the other formats.
    int orientation = 0;
    // What a JPEG of many scans holds of its coefficients while it is read (up to twice its RGBA);
    // 0 for the others.
    qint64 coefficientBytes = 0;
    // A PNG of 16 bits a channel, which a read as stored keeps at that depth (8 bytes a pixel).
    bool sixteenBits = false;

    bool isValid() const { return format != Format::none && size.width() > 0 && size.height() > 0; }
    // The name of Qt's reader of the format.
    QByteArray qtFormat() const;
    // What the whole picture takes in RGBA; the most 64 bits hold where it takes more (sides of
    // 2^31 px), which passes any limit.
    qint64 wholeBytes() const
    {
        const qint64 pixels = qint64(size.width()) * size.height();
        return pixels > std::numeric_limits<qint64>::max() / 4 ? std::numeric_limits<qint64>::max() : pixels * 4;
    }

    // The header of the picture in `device` (random access), from its position, which it keeps.
    // An invalid header for bytes in no format above, or cut short before the size.
    static PictureHeader of(QIODevice *device);
    static PictureHeader of(const QString &path);
};
