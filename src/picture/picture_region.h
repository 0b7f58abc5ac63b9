#pragma once

#include "picture/picture_limits.h"
#include "picture/picture_read.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QIODevice;

// The one way into the program for a picture from outside (a CDN's tiles and the disk cache of
// them, users' files, engines' answers, Photoshop's export files): every such picture is read
// here, and nowhere else, so that what a read may cost is decided in one place. The format and the
// size come from the picture's own header (PictureHeader), never from what Qt's reader says of
// it: only PNG, JPEG, WebP, GIF, BMP and icons are read, a PNG (also inside an icon) and a JPEG
// by our own readers (PngReader, JpegReader), which keep none of the metadata they skip, and the
// others by Qt's reader of exactly that format. A picture whose whole passes the program's decode
// limit is refused, and so is one decoded whole (all but a PNG without interlacing and a JPEG of
// one scan) whose whole passes the caller's bound.
//
// Reads a part of a picture, shrunk to the size it is needed at, without holding the whole picture
// where the format allows: a PNG is decoded a row at a time and each row folded into the result
// (memory: the result and one row), a JPEG decodes only the part at a reduced scale. Call it on a
// worker thread: a picture reaches 8192 px a side.
namespace PictureRegion {

// The picture's size from its header; invalid when the file is no picture the program reads.
QSize sizeOf(const QString &path);

// Whether the reads below take the file as far as its header tells: a picture in a format read
// here, within the decode limit and, when it is decoded whole, within `wholeLimitBytes`. Nothing
// is decoded: a file cut short after its header still fails at the read.
bool readable(const QString &path, qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes());

// The pixels `region` of the picture (clamped to it), shrunk to `size` by averaging the pixels
// each result pixel covers; an empty `size`, or one larger than the region, keeps the region's own
// size. A null picture when the file is no readable picture, the region lies outside it, or the
// picture is larger than the program's decode limit, or is decoded whole and larger than
// `wholeLimitBytes` in RGBA; and for a PNG or a BMP cut short above the rows the read needs (a
// JPEG's missing rows come grey).
QImage read(const QString &path, QRect region, QSize size = QSize(), qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes());
// The same from a random-access device (a file, a buffer), read from its current position.
QImage read(QIODevice *device, QRect region, QSize size = QSize(), qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes());
QImage read(const QByteArray &bytes, QRect region, QSize size = QSize(), qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes());
// The same, and whether the file held the whole picture by its reader's account (PictureRead).
// For a file sent on as it is: the read at a tile's size goes through every row (a JPEG's at a
// reduced scale), so a whole picture need not be decoded at its own size to learn it.
PictureRead readTellingWhole(QIODevice *device, QRect region, QSize size = QSize(),
                             qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes());

// The whole picture at its own size, as it is stored (no orientation tag applied), within the
// same limits.
QImage whole(const QString &path, qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes());
QImage whole(const QByteArray &bytes, qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes());

// For a picture written back into the user's document or its export files: the pixels `region`
// (clamped to the picture), or the whole picture, at their own size with the picture's colour
// profile as their colour space and, for a PNG of 16 bits a channel, at that depth while the
// result at 16 bits stays within the bound the read has (8 bits past it). Within the same limits.
// The reads above give 8 bits a channel and no profile: what the program shows. `eightBits` where
// the picture is written at 8 bits a channel (JPEG): 16 would only double what the read holds.
enum class Depth { asStored, eightBits };
QImage stored(const QString &path, QRect region, qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes(),
              Depth depth = Depth::asStored);
QImage stored(const QByteArray &bytes, qint64 wholeLimitBytes = PictureLimits::decodeLimitBytes());

} // namespace PictureRegion
