#include "engine/engine_picture_io.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// The format the leading bytes announce: only PNG and JPEG are accepted as results.
QByteArray resultFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    return {};
}

// Whether `bytes` decode whole as a picture (of `format`, or any format when empty) no larger
// than the side limit.
bool decodes(const QByteArray &bytes, const QByteArray &format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    const QSize size = reader.size();
    if (size.isValid()
        && (size.width() > EnginePictureIO::maxSidePx || size.height() > EnginePictureIO::maxSidePx))
        return false;
    const QImage picture = reader.read();
    return !picture.isNull() && picture.width() <= EnginePictureIO::maxSidePx
        && picture.height() <= EnginePictureIO::maxSidePx;
}

std::optional<std::string> base64Of(const QByteArray &bytes)
{
    const QByteArray encoded = bytes.toBase64();
    return std::string(encoded.constData(), size_t(encoded.size()));
}

std::optional<std::string> readFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return base64Of(file.readAll());
}

std::optional<std::string> checkedBase64(const QByteArray &bytes)
{
    if (!decodes(bytes, {}))
        return std::nullopt;
    return base64Of(bytes);
}

} // namespace

QCoro::Task<std::optional<std::string>> EnginePictureIO::readBase64(QString path)
{
    // Futures are awaited by name: GCC mishandles temporaries inside a co_await expression.
    QFuture<std::optional<std::string>> reading = QtConcurrent::run(readFile, path);
    co_return co_await reading;
}

QCoro::Task<std::optional<std::string>> EnginePictureIO::pictureBase64(QByteArray bytes)
{
    QFuture<std::optional<std::string>> encoding = QtConcurrent::run(checkedBase64, std::move(bytes));
    co_return co_await encoding;
}

QCoro::Task<std::optional<QString>> EnginePictureIO::writeBase64Picture(std::string base64, QString path)
{
    QFuture<std::optional<QString>> writing = QtConcurrent::run(&EnginePictureIO::writeBase64PictureNow, std::move(base64), path);
    co_return co_await writing;
}

std::optional<QString> EnginePictureIO::writeBase64PictureNow(std::string base64, const QString &path)
{
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(base64.data(), qsizetype(base64.size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    std::string().swap(base64);
    if (!decoded || decoded.decoded.isEmpty())
        return QStringLiteral("the picture is not base64");
    const QByteArray format = resultFormat(decoded.decoded);
    if (format.isEmpty())
        return QStringLiteral("the picture is neither PNG nor JPEG");
    if (!decodes(decoded.decoded, format))
        return QStringLiteral("the picture does not decode or is too large");
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(decoded.decoded) != decoded.decoded.size()
        || !file.commit())
        return QStringLiteral("the picture cannot be written to ") + path;
    return std::nullopt;
}
