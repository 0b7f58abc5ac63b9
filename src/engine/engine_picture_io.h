#pragma once

#include "core/json_reader.h"
#include "net/answer_scan.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>

// The pictures an engine sends and receives as base64 text, read, checked and written off the UI
// thread. A picture from a peer is outside input: it is decoded strictly and whole before anything
// reaches the disk, so a broken answer never leaves a result file behind.
class EnginePictureIO {
public:
    // The largest side of a picture an engine may hand back: an 8192 px selection upscaled twice.
    static constexpr int maxSidePx = 16384;
    // The largest picture fetched from an address (a style picture).
    static constexpr qint64 maxFetchedBytes = 64LL << 20;
    // The longest a picture fetched from an address may take in all.
    static constexpr int fetchOverallMs = 120000;

    // The picture's text in an answer, read in place.
    using AnswerPicture = AnswerScan::Text;

    // The size of the file at `path`; nothing when it cannot be opened for reading.
    static QCoro::Task<std::optional<qint64>> readableSize(QString path);
    // `bytes` themselves when they decode as a picture of any format Qt reads; nothing otherwise.
    static QCoro::Task<std::optional<QByteArray>> checkedPicture(QByteArray bytes);
    // `bytes` as standard base64 when they decode as a picture of any format Qt reads; nothing
    // otherwise.
    static QCoro::Task<std::optional<std::string>> pictureBase64(QByteArray bytes);
    // Decodes the picture's text (strict: no stray characters, correct padding), checks that it is
    // a whole picture within maxSidePx, and writes it to `path`, replacing any file there
    // atomically: PNG and JPEG as they came, any other format the program reads (WebP, ...) as PNG. The
    // reason when any step fails (nothing is written then), else nothing.
    static QCoro::Task<std::optional<QString>> writeBase64Picture(AnswerPicture picture, QString path);

    // The checks and the atomic write of writeBase64Picture for a picture's bytes (a download).
    static QCoro::Task<std::optional<QString>> writePicture(QByteArray bytes, QString path);
    static std::optional<QString> writePictureNow(const QByteArray &bytes, const QString &path);

    // The picture text of a generation answer, as AnswerScan::textOf finds it, on the JSON
    // readers' pool: the generation's cancel (through `limits`), a window's close and the process's
    // quit end it there.
    static QCoro::Task<std::optional<AnswerPicture>> pictureOfAnswer(QByteArray answer, QString key, bool single,
                                                                     JsonReader::Limits limits);

    // The checks and the write of writeBase64Picture, on the calling thread. The answer is let go
    // as soon as the picture is decoded, so the text and the decoded picture never take memory
    // together; the decoded picture is checked on another thread while it is written and synced,
    // and the write is only committed once the check has passed.
    static std::optional<QString> writeBase64PictureNow(AnswerPicture picture, const QString &path);
};
