#include "engine/engine_picture_io.h"

#include "core/future_result.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "core/json_task.h"
#include "net/answer_text.h"
#include "picture/picture_region.h"

#include <QBuffer>

#include <cstring>
#include <string_view>
#include <vector>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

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

// A tiny scan of an answer's top level that finds where the picture's text lies, so the picture
// is copied once out of the answer: a JSON parser would copy it into its own buffer first.
class AnswerScan {
public:
    explicit AnswerScan(const QByteArray &text)
        : m_p(text.constData())
        , m_end(text.constData() + text.size())
    {
    }

    using Span = std::pair<qsizetype, qsizetype>;
    struct Spans {
        // The contents of the picture's text.
        Span picture;
        // The contents of the other texts of the picture's list, in their order: pictures not taken.
        std::vector<Span> untaken;
    };

    // The contents of the top-level `key`'s text (`single`) or of its list's first element.
    std::optional<Spans> find(const QByteArray &text, const std::string &key, bool single)
    {
        const char *begin = text.constData();
        skipSpace();
        if (!eat('{'))
            return std::nullopt;
        std::optional<Spans> found;
        skipSpace();
        if (eat('}'))
            return std::nullopt;
        while (m_p < m_end) {
            skipSpace();
            const char *keyStart = nullptr;
            const char *keyEnd = nullptr;
            if (!string(keyStart, keyEnd))
                return std::nullopt;
            skipSpace();
            if (!eat(':'))
                return std::nullopt;
            skipSpace();
            const bool target = !found && std::string_view(keyStart, size_t(keyEnd - keyStart)) == key;
            if (target && single && m_p < m_end && *m_p == '"') {
                const char *start = nullptr;
                const char *stop = nullptr;
                if (!string(start, stop))
                    return std::nullopt;
                found = Spans{{start - begin, stop - start}, {}};
            } else if (target && !single && m_p < m_end && *m_p == '[') {
                if (!list(begin, found))
                    return std::nullopt;
            } else if (!skipValue()) {
                return std::nullopt;
            }
            skipSpace();
            if (eat('}'))
                return found;
            if (!eat(','))
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    // The list at hand: its first element is the picture when it is a text, and its other texts are
    // the pictures not taken.
    bool list(const char *begin, std::optional<Spans> &found)
    {
        ++m_p;
        skipSpace();
        if (eat(']'))
            return true;
        for (bool first = true;; first = false) {
            skipSpace();
            if (m_p < m_end && *m_p == '"') {
                const char *start = nullptr;
                const char *stop = nullptr;
                if (!string(start, stop))
                    return false;
                const Span span{start - begin, stop - start};
                if (first)
                    found = Spans{span, {}};
                else if (found)
                    found->untaken.push_back(span);
            } else if (!skipValue()) {
                return false;
            }
            skipSpace();
            if (eat(']'))
                return true;
            if (!eat(','))
                return false;
        }
    }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool eat(char c)
    {
        if (m_p < m_end && *m_p == c) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool string(const char *&start, const char *&stop)
    {
        if (!eat('"'))
            return false;
        start = m_p;
        const char *quote = m_p;
        while (true) {
            quote = static_cast<const char *>(std::memchr(quote, '"', size_t(m_end - quote)));
            if (!quote)
                return false;
            qsizetype slashes = 0;
            for (const char *q = quote - 1; q >= start && *q == '\\'; --q)
                ++slashes;
            if (slashes % 2 == 0)
                break;
            ++quote;
        }
        stop = quote;
        m_p = quote + 1;
        return true;
    }
    bool skipValue()
    {
        if (m_p >= m_end)
            return false;
        if (*m_p == '"') {
            const char *a = nullptr;
            const char *b = nullptr;
            return string(a, b);
        }
        if (*m_p == '{' || *m_p == '[') {
            int depth = 0;
            while (m_p < m_end) {
                if (*m_p == '"') {
                    const char *a = nullptr;
                    const char *b = nullptr;
                    if (!string(a, b))
                        return false;
                    continue;
                }
                if (*m_p == '{' || *m_p == '[')
                    ++depth;
                else if (*m_p == '}' || *m_p == ']')
                    --depth;
                ++m_p;
                if (depth == 0)
                    return true;
            }
            return false;
        }
        while (m_p < m_end && !std::strchr(",}] \t\r\n", *m_p))
            ++m_p;
        return true;
    }

    const char *m_p;
    const char *m_end;
};

// Whether a text's contents stand in JSON as they are: no escape to read, no control character.
// Eight bytes at a time: it runs over the pictures an answer holds besides the one taken.
bool plainText(QByteArrayView text)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const char *p = text.data();
    const char *end = p + text.size();
    for (; end - p >= 8; p += 8) {
        quint64 word = 0;
        std::memcpy(&word, p, sizeof word);
        const quint64 backslashes = word ^ (ones * '\\');
        // A byte below 0x20, or a byte that was a backslash and is now zero.
        if ((((word - ones * 0x20) & ~word) | ((backslashes - ones) & ~backslashes)) & highs)
            return false;
    }
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 || *p == '\\')
            return false;
    }
    return true;
}

// The JSON value of `text` read as a text answer is, its malformed UTF-8 replaced, within the
// limits of the answer it comes from; `copied` when `text` is a copy of the answer's bytes held
// beside it, which counts against the limits' memory as the repaired copy does.
Json readAsText(QByteArray text, bool copied, JsonReader::Limits limits)
{
    qint64 held = copied ? text.size() : 0;
    if (!QByteArrayView(text).isValidUtf8()) {
        const qint64 repaired = AnswerText::repairedSize(text);
        if (limits.memory > 0 && held + repaired > limits.memory)
            return Json(Json::value_t::discarded);
        text = AnswerText::repaired(std::move(text));
        held = repaired;
    }
    if (limits.memory > 0)
        limits.memory = qMax<qint64>(1, limits.memory - held);
    return JsonReader::read(text, limits).value;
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
        *picture = pictureOfAnswerNow(answer, name, single, bounds);
        answer = QByteArray();
    });
    co_await reading;
    co_return std::move(*picture);
}

std::optional<EnginePictureIO::AnswerPicture> EnginePictureIO::pictureOfAnswerNow(const QByteArray &answer,
                                                                                 const std::string &key, bool single,
                                                                                 const JsonReader::Limits &limits)
{
    const std::optional<AnswerScan::Spans> spans = AnswerScan(answer).find(answer, key, single);
    if (!spans)
        return std::nullopt;
    // The rest of the answer, with the picture's text left empty, must be a JSON object: the scan
    // only finds the text, the parser judges the form. The pictures not taken are left empty too
    // where their text needs no judging: a batch's other pictures would be built as values only
    // to be dropped. The rest is copied once, and held while it is read.
    std::vector<AnswerScan::Span> left{spans->picture};
    qsizetype leftBytes = spans->picture.second;
    for (const AnswerScan::Span &untaken : spans->untaken) {
        if (plainText(QByteArrayView(answer).sliced(untaken.first, untaken.second))) {
            left.push_back(untaken);
            leftBytes += untaken.second;
        }
    }
    QByteArray rest;
    rest.reserve(answer.size() - leftBytes);
    qsizetype at = 0;
    for (const AnswerScan::Span &span : left) {
        rest.append(answer.constData() + at, span.first - at);
        at = span.first + span.second;
    }
    rest.append(answer.constData() + at, answer.size() - at);
    const bool isObject = readAsText(std::move(rest), true, limits).is_object();
    if (!isObject)
        return std::nullopt;
    // A text with escapes is not what the scan took it for: let the parser read it.
    if (QByteArrayView(answer).sliced(spans->picture.first, spans->picture.second).contains('\\')) {
        const Json whole = readAsText(answer, false, limits);
        const Json *value = whole.is_object() && whole.contains(key) ? &whole[key] : nullptr;
        if (value && !single)
            value = value->is_array() && !value->empty() ? &(*value)[0] : nullptr;
        if (!value || !value->is_string())
            return std::nullopt;
        const QByteArray text = QByteArray::fromStdString(value->get_ref<const std::string &>());
        return AnswerPicture{text, 0, text.size()};
    }
    return AnswerPicture{answer, spans->picture.first, spans->picture.second};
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
