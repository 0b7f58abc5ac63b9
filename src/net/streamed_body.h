#pragma once

#include <QByteArray>
#include <QFuture>

// A request body made while it is sent: its size is known at once, its parts come in order, each
// made off the sending thread (a few ahead of the one on the wire), so making and sending overlap
// and the whole body is never held at once.
class StreamedBody {
public:
    virtual ~StreamedBody() = default;

    virtual qint64 size() const = 0;
    // The next part; an empty part once every part was given.
    virtual QFuture<QByteArray> next() = 0;
};
