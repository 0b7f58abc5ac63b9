#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QSize>

// Pictures as a hostile CDN serves them: small files that decode to huge pictures, and files just
// under the picture download cap of 64 MB.
namespace HostilePictures {

// `picture` in a file format, as a writer with these settings writes it.
QByteArray encoded(const QImage &picture, const char *format, int quality = -1, bool progressive = false,
                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone);

// 5600 px a side, white with blue lines every 64 rows: about 100 KB as a PNG that decodes to 120 MB.
QByteArray decodeBombPng();
// The same as a progressive JPEG, which is decoded whole to be shrunk.
QByteArray progressiveDecodeBombJpeg();
// Noise of 3960 px a side, RGBA, stored without compression: 63 MB, just under the cap.
QByteArray nearCapPng();

// A PNG of `side` px a side, white with blue lines every 64 rows, written a row at a time (no
// picture of that size is held): about 250 KB at 8000 px.
QByteArray linedPng(int side);
// An icon file of one entry whose directory gives 256 px a side (the most it can say) and which
// holds `inside` (a PNG).
QByteArray icoHolding(const QByteArray &inside);
// icoHolding(linedPng(8000)): 256 MB of pixels once decoded.
QByteArray icoHoldingLargePng();
// `picture` as an interlaced PNG (RGBA, 8 bits), which Qt's writer does not write, with the
// picture's colour space as its profile (iCCP) when it has one.
QByteArray interlacedPng(const QImage &picture);
// `picture` as a PNG (RGBA, 8 bits) whose compressed pixel data goes on, after the last row, with
// `zeroBytes` (whole MB) of zeros that no row takes, in the same stream: about a thousandth of them in the
// file (8 GB of zeros in 8 MB).
QByteArray pngWithZerosAfterItsRows(const QImage &picture, bool interlaced, qint64 zeroBytes);

// libpng's most for one text chunk once inflated (its default chunk allocation limit).
inline constexpr qint64 libpngTextLimitBytes = 8000000;
// A PNG of 256 px a side with `chunks` compressed text chunks (zTXt) before its pixels, each
// inflating to `inflatedBytes` of text from about 8 KB: past libpngTextLimitBytes each costs an
// inflate that is then dropped, below it a text kept whole.
QByteArray pngWithTextChunks(int chunks, qint64 inflatedBytes);

// A PNG of `size` px of one blue (30, 90, 200), written a row at a time: a picture of a million
// pixels by 64 in a few KB.
QByteArray bluePng(QSize size);
// A JPEG segment: its marker (0xFE: a comment, 0xE0 + n: APPn), its length and `data`.
QByteArray jpegSegment(uchar marker, const QByteArray &data);
// An Exif segment (APP1) of one tag, the orientation: 6 shows the picture turned a quarter clockwise.
QByteArray exifOrientationSegment(int orientation);
// `jpeg` with `segments` right after its start marker.
QByteArray withSegmentsAtStart(const QByteArray &jpeg, const QByteArray &segments);
// A JPEG of 64 x 48 px of one blue with `segments` segments of `marker` of `segmentBytes` bytes
// each (the marker and the length included, at least 4) right after its start marker, or after its
// scan before its end marker: 50,000 comments of the smallest in 200 KB.
QByteArray jpegWithSegments(int segments, uchar marker = 0xFE, int segmentBytes = 4, bool afterTheScan = false);
// A way past a count of a JPEG's segments that stops where the segments stop being well formed.
enum class SegmentBreach { strayByte, emptyComment, stuffedZero };
// The 64 x 48 JPEG of jpegWithSegments with `breach` between its frame and its scan, or (coded
// progressive) after its last scan, followed by `segments` comments of `segmentBytes` bytes.
QByteArray jpegWithCommentsBehind(SegmentBreach breach, int segments, int segmentBytes = 4, bool afterTheScan = false);

// How a JPEG of jpegCoded is coded: its colours, the sampling of its first component (the others
// take one sample a block), a restart marker every so many rows of blocks, and progressive scans.
// `scanLevels` above 0 codes a progression of 2 + components x 63 x scanLevels scans, every one
// valid: the DC in two, then each AC coefficient of each component alone in scanLevels steps of
// successive approximation (1: 380 scans for three components, 11: 2081).
struct JpegCoding {
    enum class Colours { ycc, grey, cmyk, ycck };
    Colours colours = Colours::ycc;
    int hSampling = 2;
    int vSampling = 2;
    int restartRows = 0;
    bool progressive = false;
    int scanLevels = 0;
    int quality = 90;
    // Arithmetic coding in place of Huffman's.
    bool arithmetic = false;
};
// `picture` written with libjpeg as `coding` says; CMYK and YCCK from its colours with Adobe's
// inverted values (each channel 255 - ink), as Photoshop writes them.
QByteArray jpegCoded(const QImage &picture, const JpegCoding &coding);
// `picture` coded as `coding` says (progressive or not), as a progressive file of one scan, the DC
// of every component interleaved, that scan repeated until the file has `scans` scans. libjpeg
// walks every block of the picture again in each copy, and warns of none.
QByteArray jpegWithRepeatedDcScan(const QImage &picture, const JpegCoding &coding, int scans);
// A progressive JPEG of `side` px of one blue (Qt's writer) whose last scan, with the table before
// it, is repeated until the file has `scans` scans: 34 bytes a scan.
QByteArray jpegWithRepeatedScan(int side, int scans);
// `picture` (its colours in three components) coded as `coding` says, as a progressive file of the
// DC of each component in a scan of its own, then the AC of its last component in one, that scan
// repeated until the file has `scans` scans. Each copy walks the last component's blocks alone: with the
// first component sampled 4 x 4, an 18th of the picture's blocks. libjpeg warns of none.
QByteArray jpegWithRepeatedSmallScan(const QImage &picture, const JpegCoding &coding, int scans);
// `jpeg` with a colour profile (ICC_PROFILE APP2 segments of 64 KB at most) of about `bytes`: a
// Display P3 profile Qt's reader takes, padded to that length.
QByteArray jpegWithProfileOf(const QByteArray &jpeg, qint64 bytes);

// A GIF whose logical screen is 40 x 30 px, with a comment of about `commentBytes` in sub-blocks of
// one byte each before its one frame of 1 px.
QByteArray gifWithSmallSubBlocks(qint64 commentBytes);

// A BMP of 8 x 2 px coded in runs (8 or 4 bits a pixel; Qt writes none): a run, a piece of pixels
// as they are, and the ends of the rows and of the picture, the file ending with that last code.
QByteArray runLengthBmp(bool fourBits);

} // namespace HostilePictures
