#pragma once

#include "picture/forward_reader.h"

#include <QByteArray>
#include <QIODevice>

// A JPEG as Qt's reader is handed it: the bytes of another device without the segments no pixel
// and no orientation depends on. Qt's reader has libjpeg keep every comment and every APP1 and
// APP2 segment, and libjpeg adds each one it keeps to its list by walking the list from its head:
// a file of 50,000 comments in 200 KB took seconds, one of 10 MB minutes, and that before, between
// and after the scans alike. Left out: every comment; of the APPn segments before the first scan
// all but APP0 and APP14 (JFIF's and Adobe's, which say how the colours are coded), the first
// APP1 when it is the Exif one (Qt's reader takes the orientation tag from the APP1 segments
// only when the first is), and the colour profile's APP2 segments; after the first scan every
// APPn, which nothing reads there. The coding (tables, frames, scans, restarts) passes as it is,
// and so does whatever follows the end marker or is no segment, for Qt's reader to refuse.
class JpegSegmentFilter : public QIODevice {
public:
    // Open for reading, over `source` from its position, which it moves forward as it is read.
    explicit JpegSegmentFilter(QIODevice *source);

    // Read forward only.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 size) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    enum class Stage { start, segments, scan, rest };

    // Adds what comes next of the bytes handed on to m_out (nothing for a segment left out);
    // false at the end of the source.
    bool next();
    // The segment or marker of `code`, whose 0xFF and code are walked past.
    bool marker(uchar code);
    // Whether the segment of `code`, `segment` bytes long with its length, is handed on; its
    // length is not yet walked past.
    bool kept(uchar code, int segment);
    bool nextInScan();

    QIODevice *m_source;
    ForwardReader m_walk;
    Stage m_stage = Stage::start;
    bool m_pastFirstScan = false;
    bool m_app1Seen = false;
    bool m_ended = false;
    QByteArray m_out;
    qsizetype m_outAt = 0;
};
