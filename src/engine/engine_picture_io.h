#pragma once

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

    // The file's bytes as standard base64; nothing when it cannot be read.
    static QCoro::Task<std::optional<std::string>> readBase64(QString path);
    // `bytes` as standard base64 when they decode as a picture of any format Qt reads; nothing
    // otherwise.
    static QCoro::Task<std::optional<std::string>> pictureBase64(QByteArray bytes);
    // Decodes `base64` (strict: no stray characters, correct padding), checks that it is a whole
    // PNG or JPEG picture within maxSidePx, and writes it to `path`, replacing any file there
    // atomically. The reason when any step fails (nothing is written then), else nothing.
    static QCoro::Task<std::optional<QString>> writeBase64Picture(std::string base64, QString path);

    // The checks and the atomic write of writeBase64Picture for a picture's bytes (a download).
    static QCoro::Task<std::optional<QString>> writePicture(QByteArray bytes, QString path);
    static std::optional<QString> writePictureNow(const QByteArray &bytes, const QString &path);

    // The picture text of a generation answer: the first element of the top-level list `key`
    // ("images"), or with `single` the top-level text `key` ("image"). Read without building the
    // answer's document, so the picture's text is held once beside the answer; nothing when the
    // answer is not a JSON object or holds no such text.
    static QCoro::Task<std::optional<std::string>> pictureOfAnswer(QByteArray answer, QString key, bool single);
    static std::optional<std::string> pictureOfAnswerNow(const QByteArray &answer, const std::string &key, bool single);

    // The checks and the write of writeBase64Picture, on the calling thread. The text is let go
    // as soon as it is decoded, so the text and the decoded picture never take memory together.
    static std::optional<QString> writeBase64PictureNow(std::string base64, const QString &path);
};
