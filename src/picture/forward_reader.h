#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

class QIODevice;

// Walks a device forward through bytes read in blocks, for the walks over a picture's many small
// pieces (a JPEG's segments, a GIF's sub-blocks): a piece costs a step through memory, not a seek
// and a read of the device each, which from a file took seconds for a GIF of 16 MB in sub-blocks
// of one byte. A piece longer than what is read is walked past with one seek.
class ForwardReader {
public:
    static constexpr qsizetype blockBytes = 64 * 1024;

    // From the device's position; the device is left wherever the walk has read it to.
    explicit ForwardReader(QIODevice *device);

    // The bytes walked past.
    qint64 walked() const { return m_walked; }
    // The bytes read from the device and not yet walked past.
    qsizetype readAhead() const { return m_block.size() - m_at; }
    // The next byte, walked past; false at the end.
    bool byte(uchar &value);
    // The next `size` bytes (at most blockBytes; fewer at the end), walked past.
    QByteArray take(qsizetype size);
    // The next `size` bytes (at most blockBytes; fewer at the end), not walked past.
    QByteArrayView peek(qsizetype size);
    // What is read and not yet walked past, read from the device when nothing is: empty at the end.
    QByteArrayView ahead();
    // Walks past `size` bytes; false when the device ends first.
    bool skip(qint64 size);

private:
    QIODevice *m_device;
    QByteArray m_block;
    qsizetype m_at = 0;
    qint64 m_walked = 0;
};
