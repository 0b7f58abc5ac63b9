#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class BodyRoom;
class CancelToken;
class ConnectionPool;

// The bytes of the pictures the window shows from network addresses. Each download goes through
// the API client (KivoClient), which follows redirections, on a connection an earlier download
// from the same server left open when there is one (ConnectionPool); a failed one (an HTTP error,
// a broken connection, a body larger than maxPictureBytes, a download not ended after
// overallTimeoutMs) yields nothing. Dropping the object ends the downloads under way and closes
// the connections kept.
class PictureDownloads {
public:
    // The longest wait for the connection and the longest pause in a download.
    static constexpr int transferTimeoutMs = 30000;
    // The whole download, as long as an API call may take: a server that drips the picture a
    // byte at a time never lets the pause run out, and would keep the tile loading for ever.
    static const int overallTimeoutMs;
    // The largest picture fetched from an address: a larger body is cut off and fails as no
    // picture, before it can take the window's memory.
    static constexpr qint64 maxPictureBytes = 64LL << 20;

    using Download = std::function<QCoro::Task<std::optional<QByteArray>>(QString url, std::shared_ptr<BodyRoom> room)>;

    PictureDownloads();
    ~PictureDownloads();

    // The body at `url`, taken from the connection within `room` (none: the cap alone); nothing
    // when it cannot be had (the client logs why).
    QCoro::Task<std::optional<QByteArray>> download(QString url, std::shared_ptr<BodyRoom> room = nullptr);

    // A download over a PictureDownloads of its own, which ends its downloads under way when the
    // last copy of the function goes.
    static Download downloader();

private:
    std::shared_ptr<CancelToken> m_cancel;
    std::shared_ptr<ConnectionPool> m_connections;
};
