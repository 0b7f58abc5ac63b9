#pragma once

#include <QByteArray>
#include <QString>

#include <limits>
#include <memory>
#include <optional>
#include <span>

class QIODevice;

// Reads one HTTP/1.1 answer from the bytes of its connection, fed as the socket gives them, on a
// well-tried parser. The head may take at most maxHeadBytes (interim answers included), a chunk's
// size line or the trailers likewise; the body is written as it is parsed, into one buffer kept up
// to the body limit, or into a sink, so no piece of it is waited for whole or held twice. Whatever
// a peer sends, the answer ends whole or as a failure with its reason.
class HttpAnswerReader {
public:
    static constexpr qsizetype maxHeadBytes = 64 << 10;
    // Interim answers (100 Continue) skipped before the real one; more is not a service's answer.
    static constexpr int maxInterimAnswers = 8;

    enum class Failure {
        none,
        malformed,  // the framing breaks the protocol (length, chunks, codings, status line, fields)
        tooLong,    // the head, a chunk's size line or the trailers pass maxHeadBytes
        tooLarge,   // the body passes its limit
        cut,        // the connection ended before the answer was whole, or without confirming its end
        sinkFailed, // the sink took fewer bytes than it was given
    };

    struct Options {
        // The largest body kept in memory.
        qint64 maxBodyBytes = 0;
        // Receives the body of a 2xx answer, up to maxSinkBytes; other bodies are kept as without it.
        QIODevice *sink = nullptr;
        // The answer to CONNECT: its head alone is read, what follows belongs to the tunnel.
        bool headOnly = false;
        // The largest body the sink takes.
        qint64 maxSinkBytes = std::numeric_limits<qint64>::max();
    };

    explicit HttpAnswerReader(Options options);
    ~HttpAnswerReader();
    HttpAnswerReader(const HttpAnswerReader &) = delete;
    HttpAnswerReader &operator=(const HttpAnswerReader &) = delete;

    // Takes the next bytes of the connection. Bytes after a whole answer are left unread (see
    // extraBytes()).
    void feed(const char *data, qsizetype size);
    // Where the next bytes of the connection may be read straight into while they are the body
    // of a length or running to the close, kept in memory: the room the body keeps for them, no
    // more than the body lacks. Empty anywhere else (the head, chunks, a sink, a body at its
    // limit). Bytes read there are taken with feedInPlace(), without a copy.
    std::span<char> bodyRoom();
    // Takes `size` bytes read into bodyRoom(), as feed() takes them.
    void feedInPlace(qsizetype size);
    // The connection closed and its end is known for one: a body that runs to the close is whole
    // now, any other answer is cut.
    void feedEnd();
    // The connection ended without showing that its peer ended it (over TLS, a TCP close without
    // close_notify, which anyone on the way can forge): every answer not yet whole is cut, a body
    // that runs to the close too.
    void feedCut();

    bool isWhole() const { return m_whole; }
    Failure failure() const { return m_failure; }
    bool ended() const { return m_whole || m_failure != Failure::none; }
    // Why the answer failed, in words fit for a log line.
    const QString &reason() const { return m_reason; }

    // The final answer's head, once read.
    bool headRead() const { return m_headRead; }
    std::optional<int> status() const { return m_status; }
    const QByteArray &contentType() const { return m_contentType; }
    const QByteArray &location() const { return m_location; }
    std::optional<qint64> declaredLength() const { return m_declaredLength; }

    // Body bytes taken so far, kept or written to the sink.
    qint64 bodyBytes() const { return m_bodyBytes; }
    // Whether the body goes to the sink.
    bool toSink() const { return m_toSink; }
    QByteArray takeBody() { return std::move(m_body); }
    // Bytes fed after the whole answer: for the answer to CONNECT, what the tunnel carried early.
    qint64 extraBytes() const { return m_extraBytes; }
    // The answer is whole by its own framing (a length, chunks, or no body), not by the
    // connection's end, and its server keeps the connection for another exchange.
    bool keepsConnection() const { return m_keepsConnection; }

private:
    class Parser;
    friend class Parser;
    enum class Field { contentType, location, contentLength, transferEncoding, other };

    // Feeds the parser from `data`, starting a fresh one after each interim answer; the bytes used.
    qsizetype parse(const char *data, qsizetype size);
    void startParser();
    void fail(Failure failure, const QString &reason);
    // The parser's callbacks.
    bool onStatus(int status);
    bool onField(Field field, const char *value, qsizetype size);
    // `parserChunked`: whether the parser reads the body as chunks.
    bool onHeadEnd(bool parserChunked);
    bool onBodyStart(std::optional<quint64> length);
    bool onChunkAnnounced(quint64 size);
    bool onBodyBytes(const char *data, qsizetype size);
    // The limit of the body under way: the sink's, or what is kept in memory.
    qint64 bodyLimit() const { return m_toSink ? m_options.maxSinkBytes : m_options.maxBodyBytes; }

    Options m_options;
    std::unique_ptr<Parser> m_parser;
    // Bytes the parser could not take yet: the start of a line it waits the end of.
    QByteArray m_pending;
    int m_interimAnswers = 0;
    qsizetype m_interimHeadBytes = 0;
    bool m_interim = false;
    bool m_lengthSeen = false;
    // The chunked codings the Transfer-Encoding fields listed.
    int m_chunkedCodings = 0;
    bool m_headRead = false;
    bool m_whole = false;
    Failure m_failure = Failure::none;
    QString m_reason;
    std::optional<int> m_status;
    QByteArray m_contentType;
    QByteArray m_location;
    std::optional<qint64> m_declaredLength;
    bool m_toSink = false;
    qint64 m_bodyBytes = 0;
    QByteArray m_body;
    qint64 m_extraBytes = 0;
    bool m_keepsConnection = false;
};
