#include "engine/engine_picture_io.h"

#include "core/future_result.h"
#include "core/json_reader.h"
#include "core/json_task.h"
#include "picture/picture_region.h"

#include <QBuffer>

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <qcoro/qcorofuture.h>

namespace {

// The format the leading bytes announce, for the two formats a result is written in as it came.
QByteArray resultFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xff\xd8\xff"))
        return "jpeg";
    return {};
}

// The picture `bytes` decode to whole (in `format` when one is named); a null picture when they do
// not or it is larger than the side limit.
QImage decoded(const QByteArray &bytes, const QByteArray &format)
{
    if (!format.isEmpty() && resultFormat(bytes) != format)
        return {};
    QImage picture = PictureRegion::whole(bytes);
    if (picture.width() > EnginePictureIO::maxSidePx || picture.height() > EnginePictureIO::maxSidePx)
        return {};
    return picture;
}

bool decodes(const QByteArray &bytes, const QByteArray &format)
{
    return !decoded(bytes, format).isNull();
}

// A picture in another format the service may write (WebP, ...) as PNG: the result files are PNG
// files, and Photoshop opens them by their name. Empty when the bytes are no picture.
QByteArray asPng(const QByteArray &bytes)
{
    QImage picture = decoded(bytes, {});
    if (picture.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's quality 80 is zlib level 1: a large picture stays quick to write.
    writer.setQuality(80);
    if (!writer.write(picture))
        return {};
    return png;
}

std::optional<qint64> openableSize(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.size();
}

std::optional<QByteArray> checked(const QByteArray &bytes)
{
    if (!decodes(bytes, {}))
        return std::nullopt;
    return bytes;
}

// Writes the file's data through to the disk, so that the commit after the picture's check only
// renames. Where no such call is at hand the commit syncs on its own.
bool syncToDisk(QSaveFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

} // namespace

QCoro::Task<std::optional<qint64>> EnginePictureIO::readableSize(QString path)
{
    // Tasks are awaited by name: GCC mishandles temporaries inside a co_await expression.
    auto opening = FutureResult::take(QtConcurrent::run(openableSize, path));
    co_return co_await opening;
}

QCoro::Task<std::optional<QByteArray>> EnginePictureIO::checkedPicture(QByteArray bytes)
{
    auto checking = FutureResult::take(QtConcurrent::run(checked, std::move(bytes)));
    co_return co_await checking;
}

QCoro::Task<std::optional<std::string>> EnginePictureIO::pictureBase64(QByteArray bytes)
{
    auto encoding = FutureResult::take(QtConcurrent::run(
        [](const QByteArray &picture) -> std::optional<std::string> {
            if (!checked(picture))
                return std::nullopt;
            const QByteArray text = picture.toBase64();
            return std::string(text.constData(), size_t(text.size()));
        },
        std::move(bytes)));
    co_return co_await encoding;
}

QCoro::Task<std::optional<QString>> EnginePictureIO::writeBase64Picture(AnswerPicture picture, QString path)
{
    auto writing = FutureResult::take(QtConcurrent::run(
        [](AnswerPicture text, const QString &to) { return writeBase64PictureNow(std::move(text), to); },
        std::move(picture), path));
    co_return co_await writing;
}

QCoro::Task<std::optional<EnginePictureIO::AnswerPicture>> EnginePictureIO::pictureOfAnswer(QByteArray answer,
                                                                                              QString key, bool single,
                                                                                              JsonReader::Limits limits)
{
    // On the JSON readers' pool: a reading there ends when the generation or the window is
    // cancelled, and holds up no picture's decoding meanwhile.
    auto picture = std::make_shared<std::optional<AnswerPicture>>();
    auto reading = JsonTask::run(std::move(limits), [answer = std::move(answer), name = key.toStdString(), single,
                                                     picture](const JsonReader::Limits &bounds) mutable {
        *picture = AnswerScan::textOf(std::exchange(answer, QByteArray()), name, single, bounds);
    });
    co_await reading;
    co_return std::move(*picture);
}

std::optional<QString> EnginePictureIO::writeBase64PictureNow(AnswerPicture picture, const QString &path)
{
    const QByteArrayView text = picture.text();
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), text.size()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    picture = {};
    if (!decoded || decoded.decoded.isEmpty())
        return QStringLiteral("the picture is not base64");
    return writePictureNow(decoded.decoded, path);
}

QCoro::Task<std::optional<QString>> EnginePictureIO::writePicture(QByteArray bytes, QString path)
{
    QFuture<std::optional<QString>> writing = QtConcurrent::run(&EnginePictureIO::writePictureNow, std::move(bytes), path);
    co_return co_await writing;
}

std::optional<QString> EnginePictureIO::writePictureNow(const QByteArray &bytes, const QString &path)
{
    if (bytes.isEmpty())
        return QStringLiteral("the picture is empty");
    const QByteArray format = resultFormat(bytes);
    if (format.isEmpty()) {
        const QByteArray png = asPng(bytes);
        if (png.isEmpty())
            return QStringLiteral("the picture does not decode or is too large");
        return writePictureNow(png, path);
    }
    // The check decodes the whole picture; the write and its sync to disk go on meanwhile, and
    // only a picture that passed is committed. A refused one leaves the old file untouched.
    QFuture<bool> checking = QtConcurrent::run(decodes, bytes, format);
    QSaveFile file(path);
    const bool written = !path.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && syncToDisk(file);
    if (!checking.result()) {
        file.cancelWriting();
        return QStringLiteral("the picture does not decode or is too large");
    }
    if (!written || !file.commit())
        return QStringLiteral("the picture cannot be written to ") + path;
    return std::nullopt;
}
