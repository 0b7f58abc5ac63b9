#include "engine/picture_json_body.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <cstring>
#include <string>

namespace {

// A placeholder is a binary value: no payload built from texts, numbers and maps holds one, and
// dump() could never write it as a text that a picture's text might be mistaken for.
const std::vector<std::uint8_t> &placeholderTag()
{
    static const std::vector<std::uint8_t> tag = {'p', 'i', 'c', 't', 'u', 'r', 'e'};
    return tag;
}

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two base64 characters for every 12 bits: half the look-ups of a table of single characters.
const std::array<char, 2 * 4096> &pairTable()
{
    static const std::array<char, 2 * 4096> table = [] {
        std::array<char, 2 * 4096> out{};
        for (int i = 0; i < 4096; ++i) {
            out[size_t(2 * i)] = alphabet[i >> 6];
            out[size_t(2 * i + 1)] = alphabet[i & 63];
        }
        return out;
    }();
    return table;
}

qsizetype base64Size(qsizetype bytes)
{
    return (bytes + 2) / 3 * 4;
}

// Standard base64 of [in, in + size) into `out`, which has room for base64Size(size) characters.
void encodeInto(const unsigned char *in, qsizetype size, char *out)
{
    const char *pairs = pairTable().data();
    const unsigned char *end = in + size - size % 3;
    for (; in < end; in += 3, out += 4) {
        const quint32 v = quint32(in[0]) << 16 | quint32(in[1]) << 8 | in[2];
        std::memcpy(out, pairs + 2 * (v >> 12), 2);
        std::memcpy(out + 2, pairs + 2 * (v & 0xFFF), 2);
    }
    if (size % 3 == 1) {
        out[0] = alphabet[in[0] >> 2];
        out[1] = alphabet[(in[0] & 3) << 4];
        out[2] = out[3] = '=';
    } else if (size % 3 == 2) {
        out[0] = alphabet[in[0] >> 2];
        out[1] = alphabet[(in[0] & 3) << 4 | in[1] >> 4];
        out[2] = alphabet[(in[1] & 15) << 2];
        out[3] = '=';
    }
}

bool plainBase64(QByteArrayView text)
{
    for (const char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
            || c == '/' || c == '=';
        if (!plain)
            return false;
    }
    return true;
}

// One piece of the body's writing: a run of a picture encoded, or text copied, into its place.
struct Piece {
    const char *from = nullptr;
    qsizetype size = 0;
    qsizetype to = 0;
    bool encode = false;
    const QString *file = nullptr; // read from this file at `fileAt` in place of `from`
    qint64 fileAt = 0;

    qsizetype written() const { return encode ? base64Size(size) : size; }
};

// A picture file's run of bytes, read into a buffer the pool's thread keeps: nothing when the file
// no longer holds the run.
const char *readRun(const QString &path, qint64 at, qsizetype size)
{
    thread_local QByteArray buffer;
    if (buffer.size() < size)
        buffer.resize(size);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(at) || file.read(buffer.data(), size) != size)
        return nullptr;
    return buffer.constData();
}

// Pictures are cut into pieces of this many bytes (a multiple of 3, so each piece's base64 stands
// alone) to share the encoding between the pool's threads.
constexpr qsizetype pieceBytes = 3 << 20;
// Bodies smaller than this are written on the calling thread.
constexpr qsizetype poolBodyBytes = 1 << 20;

} // namespace

Json PictureJsonBody::add(QByteArray bytes)
{
    m_pictures.push_back(Picture{std::move(bytes), {}, false});
    return Json::binary(placeholderTag(), m_pictures.size() - 1);
}

Json PictureJsonBody::addFile(QString path, qint64 size)
{
    m_pictures.push_back(Picture{{}, {}, false, std::move(path), size});
    return Json::binary(placeholderTag(), m_pictures.size() - 1);
}

Json PictureJsonBody::addBase64(QByteArray owner, QByteArrayView text)
{
    m_pictures.push_back(Picture{std::move(owner), text, true});
    return Json::binary(placeholderTag(), m_pictures.size() - 1);
}

const PictureJsonBody::Picture *PictureJsonBody::pictureOf(const Json &value) const
{
    if (!value.is_binary())
        return nullptr;
    const Json::binary_t &binary = value.get_binary();
    if (!binary.has_subtype() || binary.subtype() >= m_pictures.size()
        || static_cast<const std::vector<std::uint8_t> &>(binary) != placeholderTag())
        return nullptr;
    return &m_pictures[size_t(binary.subtype())];
}

// The body laid out: the text around the pictures, and the pieces that write the body in order,
// each with its place. Pieces point into the layout and into the pictures it keeps, so a layout
// never moves.
class PictureJsonBody::Layout {
public:
    Layout(const PictureJsonBody &pictures, const Json &payload);
    Q_DISABLE_COPY_MOVE(Layout)

    qsizetype size() const { return m_size; }
    const std::vector<Piece> &pieces() const { return m_pieces; }
    // Writes `piece` into `out`, which holds the body from offset `at` on; false when its file no
    // longer reads.
    static bool place(const Piece &piece, char *out, qsizetype at);

private:
    void write(const Json &value);
    void addText(size_t until);

    PictureJsonBody m_pictures;
    std::string m_text;
    struct Slot {
        size_t at;
        const Picture *picture;
        const std::string *escaped; // a base64 text the service sent that needs JSON escapes
    };
    std::vector<Slot> m_places;
    std::deque<std::string> m_escaped;
    std::vector<Piece> m_pieces;
    qsizetype m_size = 0;
    size_t m_textAt = 0;
};

PictureJsonBody::Layout::Layout(const PictureJsonBody &pictures, const Json &payload)
    : m_pictures(pictures)
{
    // The text around the pictures is written first, with the place of each picture noted; then
    // the pieces are laid out in body order.
    write(payload);
    static const char quote = '"';
    for (const Slot &slot : m_places) {
        addText(slot.at);
        if (slot.escaped) {
            m_pieces.push_back(Piece{slot.escaped->data(), qsizetype(slot.escaped->size()), m_size, false});
            m_size += qsizetype(slot.escaped->size());
            continue;
        }
        m_pieces.push_back(Piece{&quote, 1, m_size, false});
        ++m_size;
        if (!slot.picture->path.isEmpty()) {
            const qint64 size = slot.picture->fileSize;
            for (qint64 from = 0; from < size; from += pieceBytes) {
                const qsizetype run = qsizetype(qMin<qint64>(pieceBytes, size - from));
                m_pieces.push_back(Piece{nullptr, run, m_size + qsizetype(from / 3 * 4), true, &slot.picture->path, from});
            }
            m_size += base64Size(size);
        } else if (slot.picture->encoded) {
            m_pieces.push_back(Piece{slot.picture->base64.data(), slot.picture->base64.size(), m_size, false});
            m_size += slot.picture->base64.size();
        } else {
            const QByteArray &bytes = slot.picture->bytes;
            for (qsizetype from = 0; from < bytes.size(); from += pieceBytes) {
                const qsizetype run = qMin(pieceBytes, bytes.size() - from);
                m_pieces.push_back(Piece{bytes.constData() + from, run, m_size + from / 3 * 4, true});
            }
            m_size += base64Size(bytes.size());
        }
        m_pieces.push_back(Piece{&quote, 1, m_size, false});
        ++m_size;
    }
    addText(m_text.size());
}

void PictureJsonBody::Layout::write(const Json &value)
{
    if (const Picture *picture = m_pictures.pictureOf(value)) {
        const std::string *escaped = nullptr;
        if (picture->encoded && !plainBase64(picture->base64))
            escaped = &m_escaped.emplace_back(
                Json(std::string(picture->base64.data(), size_t(picture->base64.size()))).dump());
        m_places.push_back(Slot{m_text.size(), picture, escaped});
        return;
    }
    switch (value.type()) {
    case Json::value_t::object: {
        m_text += '{';
        bool first = true;
        for (auto it = value.cbegin(); it != value.cend(); ++it) {
            if (!first)
                m_text += ',';
            first = false;
            m_text += Json(it.key()).dump();
            m_text += ':';
            write(it.value());
        }
        m_text += '}';
        return;
    }
    case Json::value_t::array: {
        m_text += '[';
        bool first = true;
        for (const Json &item : value) {
            if (!first)
                m_text += ',';
            first = false;
            write(item);
        }
        m_text += ']';
        return;
    }
    default:
        m_text += value.dump();
        return;
    }
}

void PictureJsonBody::Layout::addText(size_t until)
{
    if (until > m_textAt)
        m_pieces.push_back(Piece{m_text.data() + m_textAt, qsizetype(until - m_textAt), m_size, false});
    m_size += qsizetype(until - m_textAt);
    m_textAt = until;
}

bool PictureJsonBody::Layout::place(const Piece &piece, char *out, qsizetype at)
{
    const char *from = piece.file ? readRun(*piece.file, piece.fileAt, piece.size) : piece.from;
    if (!from)
        return false;
    if (piece.encode)
        encodeInto(reinterpret_cast<const unsigned char *>(from), piece.size, out + piece.to - at);
    else
        std::memcpy(out + piece.to - at, from, size_t(piece.size));
    return true;
}

// The body in parts of about one picture piece each, a few made ahead on the thread pool.
class PictureJsonBody::Stream : public StreamedBody {
public:
    Stream(const PictureJsonBody &pictures, const Json &payload)
        : m_layout(std::make_shared<Layout>(pictures, payload))
    {
        // Consecutive pieces are joined into parts of up to a picture piece's base64.
        const std::vector<Piece> &pieces = m_layout->pieces();
        for (size_t first = 0; first < pieces.size();) {
            size_t last = first + 1;
            qsizetype bytes = pieces[first].written();
            while (last < pieces.size()) {
                const qsizetype more = pieces[last].written();
                if (bytes + more > partBytes)
                    break;
                bytes += more;
                ++last;
            }
            m_parts.push_back({first, last});
            first = last;
        }
    }

    qint64 size() const override { return m_layout->size(); }

    QFuture<QByteArray> next() override
    {
        while (m_ahead.size() < partsAhead && m_nextPart < m_parts.size())
            m_ahead.push_back(make(m_parts[m_nextPart++]));
        if (m_ahead.empty())
            return QtFuture::makeReadyFuture(QByteArray());
        QFuture<QByteArray> part = m_ahead.front();
        m_ahead.pop_front();
        if (m_nextPart < m_parts.size())
            m_ahead.push_back(make(m_parts[m_nextPart++]));
        return part;
    }

private:
    // A part's bytes, made from its pieces on the thread pool.
    QFuture<QByteArray> make(std::pair<size_t, size_t> range) const
    {
        return QtConcurrent::run([layout = m_layout, range] {
            const std::vector<Piece> &pieces = layout->pieces();
            const qsizetype at = pieces[range.first].to;
            const Piece &lastPiece = pieces[range.second - 1];
            QByteArray part(lastPiece.to + lastPiece.written() - at, Qt::Uninitialized);
            for (size_t i = range.first; i < range.second; ++i) {
                // A part that cannot be made is given empty: the body falls short and its
                // request fails.
                if (!Layout::place(pieces[i], part.data(), at))
                    return QByteArray();
            }
            return part;
        });
    }

    // About 4 MB a part, three parts ahead of the one being sent: enough to keep the socket fed
    // while the pool encodes, little enough to keep the body's memory small.
    static constexpr qsizetype partBytes = pieceBytes / 3 * 4;
    static constexpr size_t partsAhead = 3;

    std::shared_ptr<const Layout> m_layout;
    std::vector<std::pair<size_t, size_t>> m_parts;
    size_t m_nextPart = 0;
    std::deque<QFuture<QByteArray>> m_ahead;
};

std::shared_ptr<StreamedBody> PictureJsonBody::stream(const Json &payload) const
{
    return std::make_shared<Stream>(*this, payload);
}

std::optional<QByteArray> PictureJsonBody::buildNow(const Json &payload) const
{
    const Layout layout(*this, payload);
    QByteArray body(layout.size(), Qt::Uninitialized);
    char *out = body.data();
    std::atomic<bool> whole = true;
    const auto place = [out, &whole](const Piece &piece) {
        if (!Layout::place(piece, out, 0))
            whole = false;
    };
    if (layout.size() < poolBodyBytes)
        std::for_each(layout.pieces().begin(), layout.pieces().end(), place);
    else
        QtConcurrent::blockingMap(layout.pieces(), place);
    if (!whole)
        return std::nullopt;
    return body;
}

Json PictureJsonBody::logged(const Json &payload) const
{
    if (const Picture *picture = pictureOf(payload)) {
        const qsizetype chars = picture->encoded ? picture->base64.size()
            : picture->path.isEmpty()            ? base64Size(picture->bytes.size())
                                                 : base64Size(qsizetype(picture->fileSize));
        return "<picture: " + std::to_string(chars) + " base64 characters>";
    }
    if (payload.is_object()) {
        Json out = Json::object();
        for (auto it = payload.cbegin(); it != payload.cend(); ++it)
            out[it.key()] = logged(it.value());
        return out;
    }
    if (payload.is_array()) {
        Json out = Json::array();
        for (const Json &item : payload)
            out.push_back(logged(item));
        return out;
    }
    return payload;
}
