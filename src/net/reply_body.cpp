/*
 * Drains a network reply as its signals arrive, writing a 2xx body to the sink if there is one and
 * counting other bytes against the limit. The declared length is checked when the headers come,
 * the real count on each read, and either can refuse the reply.
 */
#include "net/reply_body.h"

#include <QNetworkReply>

#include <algorithm>

ReplyBody::ReplyBody(QNetworkReply *reply, QIODevice *sink, qint64 maxBytes)
    : m_reply(reply)
    , m_sink(sink)
    , m_maxBytes(maxBytes)
{
    reply->setReadBufferSize(readBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyBody::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &ReplyBody::take);
}

void ReplyBody::finish()
{
    take();
}

bool ReplyBody::statusOk() const
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}

void ReplyBody::onMetaData()
{
    if (m_sink && statusOk())
        return;
    // A missing length reads as 0 and passes here; the count in take() then enforces the limit.
    const qint64 declared = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (declared > m_maxBytes)
        refuse();
    else if (declared > 0 && !m_sink)
        m_body.reserve(declared);
}

void ReplyBody::take()
{
    // An aborted reply is closed and has nothing more to give.
    if (m_tooLarge || !m_reply->isOpen())
        return;
    const QByteArray chunk = m_reply->readAll();
    if (m_sink && statusOk()) {
        m_sink->write(chunk);
        return;
    }
    m_kept += chunk.size();
    // Checked before appending, so the kept body never passes the limit; exactly m_maxBytes is
    // still accepted.
    if (m_kept > m_maxBytes) {
        refuse();
        return;
    }
    if (!m_sink)
        appendWithin(m_body, chunk, m_maxBytes);
}

void ReplyBody::appendWithin(QByteArray &body, QByteArrayView piece, qint64 maxBytes)
{
    constexpr qsizetype firstRoom = 64 << 10;
    const qsizetype needed = body.size() + piece.size();
    if (needed > body.capacity()) {
        // With 65536 bytes of capacity, 60000 held and 10000 more to add, the room becomes 131072,
        // or maxBytes if that is smaller but still enough.
        const qsizetype doubled = std::max<qsizetype>(body.capacity() * 2, firstRoom);
        body.reserve(std::max<qsizetype>(needed, std::min<qsizetype>(doubled, maxBytes)));
    }
    body.append(piece);
}

void ReplyBody::refuse()
{
    // Set before the queued abort runs, so a readyRead in between takes nothing more.
    m_tooLarge = true;
    m_body = QByteArray();
    // Aborting inside the reply's own signal would finish it under its emitter.
    QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

#include "moc_reply_body.cpp"
