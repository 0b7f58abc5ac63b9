/*
 * Reads the pictures that requests carry and makes up the pictures that answers carry. `decode`
 * turns a JSON value into either an image or the `ServiceError` to answer with, going through
 * address checks, data URL stripping, base64 and Qt's image reader in that order. `generate` and
 * `detectedMap` build images, and `encode` turns an image into the base64 text of an answer. The
 * functions share no state: `generate` draws its colours and shapes from one 64-bit hash of prompt
 * and seed, so equal requests get the same ones.
 */
#include "sd_pictures.h"

#include "core/json.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QUrl>

#include <stdexcept>

namespace {

bool isBase64Char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Python's b64decode without validation: characters outside the alphabet are dropped, then the
// padding must be right.
std::optional<QByteArray> lenientBase64(const std::string &text)
{
    // `kept` holds alphabet characters only and `=` is just counted, so line breaks and other
    // foreign characters do not disturb the length check. The URL-safe `-` and `_` are dropped
    // like them, not translated.
    QByteArray kept;
    kept.reserve(qsizetype(text.size()));
    int padding = 0;
    for (const char c : text) {
        if (isBase64Char(c)) {
            if (padding > 0)
                return std::nullopt; // data after the padding
            kept.append(c);
        } else if (c == '=') {
            ++padding;
        }
    }
    // Data and padding must fill whole groups of four. "QUI=" keeps 3 and counts 1, which passes
    // and gives two bytes; "QUI" alone keeps 3 with no padding and is refused.
    if ((kept.size() + padding) % 4 != 0 || padding > 2 || kept.size() % 4 == 1)
        return std::nullopt;
    if (padding == 0 && kept.size() % 4 != 0)
        return std::nullopt;
    kept.append(QByteArray(padding, '='));
    // The padding is rebuilt at the end of the kept text, so the strict decoder gets a clean form
    // even when the `=` signs were mixed with foreign characters.
    auto decoded = QByteArray::fromBase64Encoding(kept, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool isLocalHost(const QString &host)
{
    // The service resolves "host:port" as one name, so an address with a port never resolves.
    return host.isEmpty() || host == QLatin1String("localhost") || host.startsWith(QLatin1String("127."))
        || host.startsWith(QLatin1String("10.")) || host.startsWith(QLatin1String("192.168."))
        || host.startsWith(QLatin1String("169.254.")) || host == QLatin1String("0.0.0.0") || host.startsWith('[');
}

// Folds the first eight bytes of the SHA-256, highest byte first, into one number. A cryptographic
// hash makes near-equal prompts or neighbouring seeds give unrelated numbers, on every platform
// alike.
quint64 hashOf(const std::string &text, long long seed)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(text.data(), qsizetype(text.size())));
    hash.addData(QByteArray::number(seed));
    const QByteArray digest = hash.result();
    quint64 out = 0;
    for (int i = 0; i < 8; ++i)
        out = (out << 8) | quint8(digest[i]);
    return out;
}

} // namespace

SdPictures::Decoded SdPictures::decode(const Json &value)
{
    if (!value.is_string()) {
        // Gives the Python type name the error text needs. The integer test must come before
        // `is_number`, which is true for integers as well and would call 5 a "float".
        const std::string kind = value.is_null() ? "NoneType" : value.is_number_integer() ? "int"
            : value.is_number() ? "float" : value.is_boolean() ? "bool" : value.is_array() ? "list" : "dict";
        return {{}, ServiceError::raised("AttributeError", "'" + kind + "' object has no attribute 'startswith'")};
    }
    std::string text = value.get<std::string>();
    if (text.starts_with("http://") || text.starts_with("https://")) {
        const QUrl url(QString::fromStdString(text));
        if (url.port() != -1 || isLocalHost(url.host()))
            return {{}, ServiceError::http(500, "Request to local resource not allowed")};
        return {{}, ServiceError::http(500, "Invalid image url")};
    }
    if (text.starts_with("data:image/")) {
        const auto semicolon = text.find(';');
        if (semicolon == std::string::npos)
            return {{}, ServiceError::raised("IndexError", "list index out of range")};
        // The comma is looked for after the semicolon, so "data:image/png;base64,QUJD" leaves
        // "QUJD". The type named in the prefix is not used: the reader works from the bytes.
        const auto comma = text.find(',', semicolon);
        if (comma == std::string::npos)
            return {{}, ServiceError::raised("IndexError", "list index out of range")};
        text.erase(0, comma + 1);
    }
    const std::optional<QByteArray> bytes = lenientBase64(text);
    if (!bytes)
        return {{}, ServiceError::http(500, "Invalid encoded image")};
    QBuffer buffer;
    buffer.setData(*bytes);
    QImageReader reader(&buffer);
    // The size comes from the header, before the pixels are decoded, so an oversized picture is
    // refused without paying for it. The limit is 16384 a side. A format that cannot tell its size
    // gives an invalid one and goes on to `read`.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxSide * 2 || size.height() > maxSide * 2))
        return {{}, ServiceError::raised("DecompressionBombError", "Image size exceeds limit")};
    QImage image = reader.read();
    if (image.isNull())
        return {{}, ServiceError::http(500, "Invalid encoded image")};
    return {std::move(image), std::nullopt};
}

QImage SdPictures::generate(QSize size, const std::string &prompt, long long seed, const QImage &input,
                            double inputWeight)
{
    // Different bit ranges of `h` feed the hue, saturation, brightness, angle and light position.
    // Changing a shift or a modulus changes every picture made, so stored expectations would no
    // longer match.
    const quint64 h = hashOf(prompt, seed);
    QImage out(size, QImage::Format_RGB32);
    const QColor from = QColor::fromHsv(int(h % 360), 150 + int((h >> 9) % 90), 200 + int((h >> 17) % 55));
    const QColor to = QColor::fromHsv(int((h >> 24) % 360), 120 + int((h >> 33) % 120), 90 + int((h >> 41) % 120));
    const double angle = double((h >> 48) % 360) * M_PI / 180.0;
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    // Half the diagonal: the gradient's ends lie as far from the centre as the corners, whatever
    // the angle. The opaque fill that follows also matters because a new `QImage` starts with
    // uninitialised pixels.
    const double reach = std::hypot(size.width(), size.height()) / 2.0;
    const QPointF along(std::cos(angle) * reach, std::sin(angle) * reach);

    QPainter painter(&out);
    QLinearGradient gradient(centre - along, centre + along);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(out.rect(), gradient);
    // A soft light whose place depends on the seed too, so two seeds of one prompt differ.
    const QPointF spot(double((h >> 8) % 1000) / 1000.0 * size.width(), double((h >> 20) % 1000) / 1000.0 * size.height());
    QRadialGradient light(spot, reach * 0.6);
    light.setColorAt(0, QColor(255, 255, 255, 150));
    light.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(out.rect(), light);
    // A few discs placed and coloured by the hash: two prompts are told apart at a glance.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double unit = std::min(size.width(), size.height());
    quint64 bits = h;
    for (int i = 0; i < 4; ++i) {
        // Steps a small generator seeded with the hash, so each disc gets fresh numbers. The
        // product is meant to wrap at 64 bits, which unsigned arithmetic allows, and the low bits
        // are skipped because they repeat soonest.
        bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
        const QPointF at(double((bits >> 11) % 1000) / 1000.0 * size.width(), double((bits >> 27) % 1000) / 1000.0 * size.height());
        // The radius runs from 6 to just under 20 percent of the shorter side: about 31 to 102
        // pixels for a 512 pixel picture.
        const double radius = unit * (0.06 + double((bits >> 43) % 100) / 100.0 * 0.14);
        painter.setBrush(QColor::fromHsv(int((bits >> 50) % 360), 170, 235, 170));
        painter.drawEllipse(at, radius, radius);
    }
    if (!input.isNull() && inputWeight > 0) {
        // Through a small copy: the result carries the input's layout, not its detail.
        const QImage small = input.scaled(QSize(96, 96), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.setOpacity(qBound(0.0, inputWeight, 1.0));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The copy is stretched over the whole result, so an input of other proportions is
        // distorted rather than cropped.
        painter.drawImage(out.rect(), small);
    }
    if (!prompt.empty() && size.height() >= 48) {
        QFont font;
        // A sixteenth of the height but at least 12 pixels: 512 gives 32, while 48 would give 3
        // and gets 12. The default font is used, so the caption's pixels can differ between
        // machines.
        font.setPixelSize(std::max(12, size.height() / 16));
        painter.setFont(font);
        painter.setPen(QColor(255, 255, 255, 230));
        const QRect band = out.rect().adjusted(size.width() / 32, 0, -size.width() / 32, -size.height() / 32);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, QString::fromStdString(prompt).left(200));
    }
    // Ends painting before the image is handed out, so that no painter is still active on it.
    painter.end();
    return out;
}

// Stretches to exactly `size`, ignoring proportions. The trip through 8-bit grey drops the colour,
// and the return to RGB32 gives the same pixel format as `generate`. A null source gives a null
// image.
QImage SdPictures::detectedMap(const QImage &source, QSize size)
{
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8)
        .convertToFormat(QImage::Format_RGB32);
}

QByteArray SdPictures::encode(const QImage &image, const std::string &format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Both spellings of JPEG are accepted; a name that is neither JPEG nor "webp" is written as
    // PNG.
    const bool jpeg = format == "jpg" || format == "jpeg";
    QImageWriter writer(&buffer, jpeg ? "jpg" : format == "webp" ? "webp" : "png");
    // For PNG Qt turns quality 80 into zlib level 1: big pictures stay quick to make.
    writer.setQuality(jpeg ? 90 : 80);
    // The service always answers in its sample format: a double that cannot write it fails the
    // request (500) rather than answering another format a client would then never meet.
    if (!writer.write(image))
        throw std::runtime_error("the double cannot write " + format + " pictures: " + writer.errorString().toStdString());
    return bytes.toBase64();
}
