#pragma once

#include "core/json.h"
#include "net/streamed_body.h"

#include <QByteArray>
#include <QByteArrayView>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

// A JSON request body that carries pictures as base64 texts, made in one pass. A payload holds a
// placeholder where each picture goes; the body is written with each picture's base64 encoded
// straight into its place, so a picture is never copied into a document, never escaped character
// by character and never held as text twice. The body is byte for byte what Json::dump() gives for
// the payload with the pictures' texts in their places.
class PictureJsonBody {
public:
    // The placeholder for a picture whose bytes go out as base64 text.
    Json add(QByteArray bytes);
    // The placeholder for a picture file of `size` bytes, read part by part while the body is made.
    // A file that no longer reads whole ends the body short, which fails its request.
    Json addFile(QString path, qint64 size);
    // The placeholder for a picture that is base64 text already (one answer handed on to the next
    // request); `owner` holds the bytes `text` points into.
    Json addBase64(QByteArray owner, QByteArrayView text);

    // The body of `payload`, made while it is sent: the text around the pictures is laid out at
    // once (it is small), the pictures are encoded part by part on the thread pool.
    std::shared_ptr<StreamedBody> stream(const Json &payload) const;
    // The whole body of `payload` on the calling thread (the pictures are encoded on the pool);
    // nothing when a picture file no longer reads whole.
    std::optional<QByteArray> buildNow(const Json &payload) const;
    // `payload` as the request log shows it: each picture becomes a short note of its size.
    Json logged(const Json &payload) const;

private:
    struct Picture {
        QByteArray bytes; // the picture, or the owner of its base64 text
        QByteArrayView base64; // set when the picture is base64 text already
        bool encoded = false;
        QString path{}; // set for a picture read from its file while the body is made
        qint64 fileSize = 0;
    };
    const Picture *pictureOf(const Json &value) const;

    class Layout;
    class Stream;

    std::vector<Picture> m_pictures;
};
