#pragma once

#include <QtGlobal>

struct jpeg_decompress_struct;

// The work libjpeg does on a JPEG's scans, counted in the blocks each scan walks as libjpeg walks
// them (every block of each component it covers, the padding blocks at an interleaved scan's
// edges too), against a budget of what a picture of its size may take. Each block of a picture of
// many scans is decoded again in every scan that covers it, whatever the scan carries, at about
// the same cost: one interleaved DC scan repeated a hundred times cost an 8192 px picture's read
// twice an ordinary photo's, and a tile's seven times, within the count of scans allowed. An
// ordinary progressive file walks its blocks five or six times (libjpeg's own progression: 4.7
// for 4:4:4, 5.3 for 4:2:0, 6 for CMYK and grey; other encoders' up to about seven), a baseline
// one once, so passesAtMost passes leave a real picture room, and a repeated scan is refused
// having cost a whole read less than an ordinary photo of its size and a tile about twice. A small
// picture may walk blocksAlways whatever its size: progressions of hundreds of scans (one for each
// coefficient) are written for small pictures, and cost a few milliseconds there.
class JpegScanWork {
public:
    static constexpr int passesAtMost = 12;
    static constexpr qint64 blocksAlways = qint64(1) << 20;

    // The blocks the scans of a picture of `blocks` blocks (over all its components) may walk.
    static qint64 budgetFor(qint64 blocks);

    // Counts the scan libjpeg is at, the first time it is told of it: called as libjpeg reads
    // (its progress monitor), which tells of each scan before it decodes any of its blocks. False
    // once the scans told of walk more blocks than the picture's budget: the scan that would pass
    // it is never decoded.
    bool admit(const jpeg_decompress_struct &info);

    // The blocks of the scans admitted, which libjpeg walks.
    qint64 walked() const { return m_walked; }

    // The blocks the scans admitted by the reads on this thread walk, over the thread's life: what
    // the tests and benchmarks weigh a read by.
    static qint64 walkedOnThisThread();

    // What libjpeg holds of the coefficients of a picture of many scans, read whole before its
    // first row comes out: every block of every component, each component's padded to whole
    // MCUs, of 64 coefficients of 2 bytes. From a header libjpeg has read.
    static qint64 coefficientBytes(const jpeg_decompress_struct &info);

private:
    int m_scan = 0;
    qint64 m_walked = 0;
    qint64 m_budget = -1;
};
