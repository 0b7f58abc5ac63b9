#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>

class QIODevice;
class QNetworkReply;

// The body of one reply, taken as it arrives. A successful download goes straight to its file; any
// other body (an API answer, the text of an error status) is kept in memory up to a limit, and a
// reply that declares or sends more is aborted and marked too large.
//
// Qt's HTTP thread reads the socket into the reply as fast as the peer sends, however slowly the
// body is taken: the reply's read buffer is bounded here, so the network waits for the disk and a
// download's memory does not grow with its file.
class ReplyBody : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 readBufferBytes = 1 << 20;

    // `sink` (open for writing, owned by the caller) receives a 2xx body; without one the body is
    // kept. `maxBytes` bounds every body that is kept.
    ReplyBody(QNetworkReply *reply, QIODevice *sink, qint64 maxBytes);

    // Takes what the reply still holds; call once it finished.
    void finish();

    bool tooLarge() const { return m_tooLarge; }
    qint64 maxBytes() const { return m_maxBytes; }
    QByteArray takeBody() { return std::move(m_body); }

    // Appends `piece` to a body kept up to `maxBytes` (the caller refuses a body that would pass
    // it). The room grows by doubling, never past the limit: QByteArray's own growth copies the
    // whole body into a block twice its size, which near a 512 MB limit holds 1 GB for a moment.
    static void appendWithin(QByteArray &body, QByteArrayView piece, qint64 maxBytes);

private:
    bool statusOk() const;
    void onMetaData();
    void take();
    void refuse();

    QNetworkReply *m_reply;
    QIODevice *m_sink;
    qint64 m_maxBytes;
    qint64 m_kept = 0;
    bool m_tooLarge = false;
    QByteArray m_body;
};
