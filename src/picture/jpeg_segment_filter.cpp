/*
 * Passes a JPEG through as a pull-driven state machine, dropping segments on the way. readData()
 * drains m_out and calls next() when it is empty; next() adds one piece according to m_stage.
 * Segments go through marker(), which asks kept(), and a start-of-scan segment switches to
 * nextInScan() until that meets a real marker and hands it back to marker(). Anything that doesn't
 * parse as a marker or segment moves the stage to rest, which copies to the end and is never left.
 */
#include "picture/jpeg_segment_filter.h"

#include <algorithm>
#include <cstring>

namespace {

bool isRestart(uchar code)
{
    return code >= 0xD0 && code <= 0xD7;
}

} // namespace

// The source is neither owned nor opened here, so it must outlive the filter and already be
// readable.
JpegSegmentFilter::JpegSegmentFilter(QIODevice *source)
    : m_source(source)
    , m_walk(source)
{
    open(QIODevice::ReadOnly);
}

qint64 JpegSegmentFilter::bytesAvailable() const
{
    // At most: what is made and not yet read, and the source's rest.
    const qint64 made = m_out.size() - m_outAt;
    // Segments still to be dropped are counted too, so a read may give fewer bytes than this.
    return QIODevice::bytesAvailable() + made + (m_ended ? 0 : m_walk.readAhead() + m_source->bytesAvailable());
}

qint64 JpegSegmentFilter::readData(char *data, qint64 size)
{
    qint64 given = 0;
    while (given < size) {
        if (m_outAt == m_out.size()) {
            m_out.clear();
            m_outAt = 0;
            // Once set, m_ended stays set, so later reads give 0 without asking the source again.
            if (m_ended || !next()) {
                m_ended = true;
                break;
            }
            // next() may succeed with m_out still empty, after a dropped segment or a fill byte,
            // so the state is checked again before copying.
            continue;
        }
        const qint64 piece = std::min<qint64>(size - given, m_out.size() - m_outAt);
        std::memcpy(data + given, m_out.constData() + m_outAt, size_t(piece));
        given += piece;
        m_outAt += qsizetype(piece);
    }
    return given;
}

qint64 JpegSegmentFilter::writeData(const char *, qint64)
{
    return -1;
}

bool JpegSegmentFilter::next()
{
    switch (m_stage) {
    case Stage::start: {
        const QByteArray start = m_walk.take(2);
        m_out += start;
        m_stage = start == QByteArray("\xFF\xD8", 2) ? Stage::segments : Stage::rest;
        return !start.isEmpty();
    }
    case Stage::segments: {
        uchar code = 0;
        if (!m_walk.byte(code))
            return false;
        if (code != 0xFF) {
            m_out += char(code);
            m_stage = Stage::rest;
            return true;
        }
        // A marker may be padded with any number of 0xFF bytes.
        do {
            if (!m_walk.byte(code)) {
                // The file ended inside the padding: one 0xFF stands for the whole run, and the
                // next call reports the end.
                m_out += char(0xFF);
                return true;
            }
        } while (code == 0xFF);
        return marker(code);
    }
    case Stage::scan:
        return nextInScan();
    case Stage::rest: {
        const QByteArrayView rest = m_walk.ahead();
        m_out += rest;
        m_walk.skip(rest.size());
        return !rest.isEmpty();
    }
    }
    return false;
}

bool JpegSegmentFilter::marker(uchar code)
{
    const char head[] = {char(0xFF), char(code)};
    m_stage = Stage::segments;
    // Markers without a segment; after the end marker the rest as it is.
    if (code == 0x01 || code == 0xD8 || code == 0xD9 || isRestart(code)) {
        m_out.append(head, 2);
        if (code == 0xD9)
            m_stage = Stage::rest;
        return true;
    }
    const QByteArrayView length = m_walk.peek(2);
    // The length is big-endian and counts its own two bytes: 00 10 means 16, so 14 bytes of
    // content follow. It is only peeked, so skip(segment) and take(segment) cover it as well.
    const int segment = length.size() == 2 ? (uchar(length[0]) << 8) | uchar(length[1]) : 0;
    if (segment < 2) {
        m_out.append(head, 2);
        m_stage = Stage::rest;
        return true;
    }
    if (!kept(code, segment)) {
        m_walk.skip(segment);
        return true;
    }
    // A segment's length (at most 65535 with its two bytes) is within a block.
    m_out.append(head, 2);
    m_out += m_walk.take(segment);
    if (code == 0xDA) {
        m_stage = Stage::scan;
        m_pastFirstScan = true;
    }
    return true;
}

bool JpegSegmentFilter::kept(uchar code, int segment)
{
    // What names the segment, within it.
    const auto named = [&](QByteArrayView name) {
        // The size test keeps a short segment from matching on bytes that belong to what follows
        // it.
        return segment - 2 >= name.size() && m_walk.peek(2 + name.size()).sliced(2) == name;
    };
    if (code == 0xFE)
        return false;
    if (code < 0xE0 || code > 0xEF)
        return true;
    if (m_pastFirstScan)
        return false;
    switch (code) {
    case 0xE0:
    case 0xEE:
        return true;
    case 0xE1: {
        const bool first = !m_app1Seen;
        // Set whether or not this one is Exif: when another kind of APP1 comes first, a later Exif
        // one is dropped too.
        m_app1Seen = true;
        return first && named(QByteArrayView("Exif\0\0", 6));
    }
    case 0xE2:
        return named(QByteArrayView("ICC_PROFILE\0", 12));
    default:
        return false;
    }
}

bool JpegSegmentFilter::nextInScan()
{
    // The coded data runs to a marker: a 0xFF followed by neither a stuffed 0x00 nor a restart.
    const QByteArrayView ahead = m_walk.ahead();
    if (ahead.isEmpty())
        return false;
    const auto *mark = static_cast<const char *>(std::memchr(ahead.data(), 0xFF, size_t(ahead.size())));
    const qsizetype plain = mark ? mark - ahead.data() : ahead.size();
    if (plain > 0) {
        // The view doesn't own its bytes, so they are copied before the walk moves on.
        m_out += ahead.first(plain);
        m_walk.skip(plain);
        return true;
    }
    // The 0xFF may be the last byte of the block ahead, so the pair is peeked anew; a lone 0xFF at
    // the end of the file passes as it is.
    const QByteArrayView pair = m_walk.peek(2);
    const uchar second = pair.size() == 2 ? uchar(pair[1]) : 0xFF;
    if (pair.size() < 2 || second == 0x00 || isRestart(second)) {
        m_out += pair;
        m_walk.skip(pair.size());
        return true;
    }
    // A fill byte before a marker.
    m_walk.skip(1);
    if (second == 0xFF)
        return true;
    m_walk.skip(1);
    return marker(second);
}
