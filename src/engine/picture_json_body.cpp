#include "engine/picture_json_body.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <array>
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
};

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

QCoro::Task<QByteArray> PictureJsonBody::build(Json payload, PictureJsonBody pictures)
{
    QFuture<QByteArray> building = QtConcurrent::run(
        [](const Json &body, const PictureJsonBody &withPictures) { return withPictures.buildNow(body); },
        std::move(payload), std::move(pictures));
    co_return co_await building;
}

QByteArray PictureJsonBody::buildNow(const Json &payload) const
{
    // The text around the pictures is written first, with the place of each picture noted; then
    // the body is sized once and every picture written into it.
    std::string text;
    struct Slot {
        size_t at;
        const Picture *picture;
        std::string escaped; // a base64 text the service sent that needs JSON escapes
    };
    std::vector<Slot> places;
    const auto write = [&](const auto &self, const Json &value) -> void {
        if (const Picture *picture = pictureOf(value)) {
            Slot slot{text.size(), picture, {}};
            if (picture->encoded && !plainBase64(picture->base64))
                slot.escaped = Json(std::string(picture->base64.data(), size_t(picture->base64.size()))).dump();
            places.push_back(std::move(slot));
            return;
        }
        switch (value.type()) {
        case Json::value_t::object: {
            text += '{';
            bool first = true;
            for (auto it = value.cbegin(); it != value.cend(); ++it) {
                if (!first)
                    text += ',';
                first = false;
                text += Json(it.key()).dump();
                text += ':';
                self(self, it.value());
            }
            text += '}';
            return;
        }
        case Json::value_t::array: {
            text += '[';
            bool first = true;
            for (const Json &item : value) {
                if (!first)
                    text += ',';
                first = false;
                self(self, item);
            }
            text += ']';
            return;
        }
        default:
            text += value.dump();
            return;
        }
    };
    write(write, payload);

    std::vector<Piece> pieces;
    qsizetype size = 0;
    size_t textAt = 0;
    const auto copyText = [&](size_t until) {
        if (until > textAt)
            pieces.push_back(Piece{text.data() + textAt, qsizetype(until - textAt), size, false});
        size += qsizetype(until - textAt);
        textAt = until;
    };
    static const char quote = '"';
    for (const Slot &slot : places) {
        copyText(slot.at);
        if (!slot.escaped.empty()) {
            pieces.push_back(Piece{slot.escaped.data(), qsizetype(slot.escaped.size()), size, false});
            size += qsizetype(slot.escaped.size());
            continue;
        }
        pieces.push_back(Piece{&quote, 1, size, false});
        ++size;
        if (slot.picture->encoded) {
            pieces.push_back(Piece{slot.picture->base64.data(), slot.picture->base64.size(), size, false});
            size += slot.picture->base64.size();
        } else {
            const QByteArray &bytes = slot.picture->bytes;
            for (qsizetype from = 0; from < bytes.size(); from += pieceBytes) {
                const qsizetype run = qMin(pieceBytes, bytes.size() - from);
                pieces.push_back(Piece{bytes.constData() + from, run, size + from / 3 * 4, true});
            }
            size += base64Size(bytes.size());
        }
        pieces.push_back(Piece{&quote, 1, size, false});
        ++size;
    }
    copyText(text.size());

    QByteArray body(size, Qt::Uninitialized);
    char *out = body.data();
    const auto place = [out](const Piece &piece) {
        if (piece.encode)
            encodeInto(reinterpret_cast<const unsigned char *>(piece.from), piece.size, out + piece.to);
        else
            std::memcpy(out + piece.to, piece.from, size_t(piece.size));
    };
    if (size < poolBodyBytes) {
        for (const Piece &piece : pieces)
            place(piece);
    } else {
        QtConcurrent::blockingMap(pieces, place);
    }
    return body;
}

Json PictureJsonBody::logged(const Json &payload) const
{
    if (const Picture *picture = pictureOf(payload)) {
        const qsizetype chars = picture->encoded ? picture->base64.size() : base64Size(picture->bytes.size());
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
