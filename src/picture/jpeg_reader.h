#pragma once

#include "picture/picture_read.h"

#include <QImage>
#include <QRect>
#include <QSize>

class QIODevice;

// Reads a JPEG with libjpeg-turbo, for every JPEG the program takes from outside. Qt's reader has
// libjpeg keep every comment and every APP1 and APP2 segment, each appended by walking the kept
// list from its head (50,000 empty comments took seconds), and reads every scan a progressive file
// carries (a small scan repeated 20,000 times took 10 s). This one keeps no segment but the first
// APP1 that is not empty when it is the Exif one (the orientation) and, for a picture read as stored, the colour
// profile's APP2 chunks up to 1 MB; libjpeg passes over every other segment without keeping it.
// libjpeg's own warnings (bytes where a marker belongs, damaged coded data), the scans it reads and
// the blocks they walk (JpegScanWork) are counted, and a file past any bound is refused, so that a read costs a small multiple of
// its pixels. Colours come as Qt's reader gives them. A part of a large picture is decoded at the
// least of libjpeg's scales (eighths) that still covers the size asked, then shrunk; a picture of
// one scan is decoded a band of rows at a time, the rows above the part skipped, the rows below it
// never read. Once the program quits, a read in flight ends at its next row or scan, refused: the
// quit waits for the worker threads. Call it on a worker thread.
namespace JpegReader {

// The most warnings a read takes from libjpeg: a damaged file gives a few.
inline constexpr int warningsAtMost = 1000;
// Scans a JPEG may carry whatever its size (a progressive file has about ten); past them, as many
// as keep the scans' work within scanPixelsAtMost pixels (each scan goes over the picture's blocks
// again): an 8192 px picture may have scansAlways scans, one of 1000 px a thousand. Within them, the
// blocks the scans walk are bounded too (JpegScanWork): a picture of many scans of all its blocks is
// refused long before its count.
inline constexpr int scansAlways = 100;
inline constexpr qint64 scanPixelsAtMost = qint64(1) << 30;
// The most a colour profile kept for a picture read as stored may take: a display's profile takes
// a few KB, one with large lookup tables some hundreds. Past it the picture has no profile.
inline constexpr qint64 profileLimitBytes = 1024 * 1024;

// The scans a JPEG of `size` may carry.
int scansAtMost(QSize size);

struct Header {
    // The stored picture's size, before any orientation; empty for bytes that are no JPEG libjpeg
    // reads up to its first scan, or past the bound on warnings.
    QSize size;
    // Of one scan (baseline or sequential, its components interleaved): decoded a band of rows at
    // a time. Any other keeps the coefficients of the whole picture until its last scan.
    bool oneScan = false;
    // What libjpeg holds of those coefficients while it reads a picture of many scans; 0 for one.
    qint64 coefficientBytes = 0;
    // The orientation tag (1 to 8) of the Exif segment when it is the first APP1 segment that is
    // not empty, as Qt's reader takes it; 0 for none.
    int orientation = 0;
};

// The header of the JPEG at the device's position (which it moves): libjpeg's reading of the
// segments up to the first scan.
Header header(QIODevice *device);

// The pixels `region` (inside the picture) of the JPEG at the device's position, shrunk to `size`
// (no larger than the region): RGB32, or Grayscale8 for a grey JPEG, with no colour profile. What
// libjpeg holds besides the result and its rows (the coefficients of a picture of many scans) is
// bounded by `memoryLimitBytes`. A null picture for bytes that are no JPEG, a region outside the
// picture, a read past a bound, or a file that fails. A file cut short gives its missing rows grey;
// whole where the region reaches the picture's last row and libjpeg never ran past the file's end
// (a picture of many scans is read to its end marker before its first row comes out).
PictureRead read(QIODevice *device, QRect region, QSize size, qint64 memoryLimitBytes);

// The pixels `region` at their own size, with the JPEG's colour profile (within
// profileLimitBytes) as their colour space, for a picture written back into the user's document.
QImage stored(QIODevice *device, QRect region, qint64 memoryLimitBytes);

} // namespace JpegReader
