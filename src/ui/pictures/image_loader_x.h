#pragma once

#include "ui/pictures/picture_download_gate.h"
#include "ui/pictures/picture_view.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class BodyRoom;

// The window's picture views of network addresses and files, with a placeholder and an error view.
// A network picture is kept in a disk cache once it downloaded and proved a picture: a later load
// of the same address reads the disk and does not touch the network. A failed download, or a body
// that is no picture, shows the error view and caches nothing.
//
// Pictures are decoded at the size they are shown (PictureCovering), in device pixels, two at a
// time on workers of their own, and kept as the window's tiles: one cache of them for the whole
// window, bounded in bytes, which lets go of the least recently drawn first. A view holds no
// picture of its own between paints (SizedPicture); a tile let go is decoded again, from the disk
// cache, when its view draws next. Downloads go through the window's PictureDownloadGate: several
// at once, each body held in memory until it is decoded and cached within a bound in bytes, so a
// hostile CDN's pictures at the download cap cost two of them, not one per tile.
class ImageLoaderX {
public:
    static constexpr const char *serviceName = "ImageLoaderX";
    static constexpr int fadeInMs = 250;
    // What the window's tiles may hold: far more than a screen of them at any pixel ratio, so a
    // tile is let go only once it has not been drawn for a while.
    static constexpr qint64 defaultTileBudgetBytes = qint64(64) << 20;
    // The largest network picture of a tile that is decoded whole to be shrunk (an interlaced
    // PNG, a progressive JPEG, the other formats; RGBA bytes, about 2900 px square): decoding one
    // costs up to twice as much for a moment. Pictures of the program's own files, and a network
    // picture that fills its view alone, may reach the program's decode limit.
    static constexpr qint64 wholeNetworkPictureBytes = qint64(32) << 20;

    // How a network picture is shown: as one of many tiles, each of which may be decoded on the
    // workers at once, or alone, filling its view (art fusion's style panel), where a picture
    // decoded whole may take up to the decode limit rather than a tile's share.
    enum class Share { tile, alone };

    // How a network picture's bytes are fetched: the body at the address, taken within `room` as
    // it arrives, or nothing when it cannot be had. The window's composition root hands in the
    // network layer's (PictureDownloads::downloader()), whose downloads under way end when the
    // loader goes.
    using Download = std::function<QCoro::Task<std::optional<QByteArray>>(QString url, std::shared_ptr<BodyRoom> room)>;

    // Reaches a loader that may be gone: views keep one, never the loader itself.
    class Handle {
    public:
        Handle() = default;
        // Null once the loader is gone.
        ImageLoaderX *get() const { return m_alive && *m_alive ? m_loader : nullptr; }

    private:
        friend class ImageLoaderX;
        ImageLoaderX *m_loader = nullptr;
        std::shared_ptr<bool> m_alive;
    };

    // `cacheDir` holds the cached pictures; `assetFile` turns an asset path ("assets/image/x.png")
    // into the file to read (without it the path is read as it stands).
    ImageLoaderX(QString cacheDir, Download download, std::function<QString(const QString &)> assetFile = {},
                 qint64 tileBudgetBytes = defaultTileBudgetBytes);
    ~ImageLoaderX();

    Handle handle() const;

    // An address beginning with "http" (so also "https") is a network picture, faded in, with
    // `placeholder` (an asset path) centred while it loads and as the error view; an empty address
    // shows the error view at once; any other text is a file. The picture is decoded once the view
    // has its size (it is resized, or laid out), at that size.
    PictureView *loadImage(const QString &address, const QString &placeholder);
    // A network picture of the given fit and size (design units) without placeholder; an empty
    // address or a failure shows an empty box of that size. It never reads files.
    PictureView *loadImageWithoutPlaceholder(const QString &address, PictureView::Fit fit,
                                             std::optional<double> height = std::nullopt,
                                             std::optional<double> width = std::nullopt);

    // The window's tile of `address` decoded for `pixels`, marked as just drawn; a null picture
    // when the window holds none.
    QImage held(const QString &address, QSize pixels);
    // The picture of `address` at what covers `pixels` (its own size for an empty `pixels`): the
    // window's tile when it holds one, else decoded (a network picture from the disk cache, or
    // downloaded first) and kept among the tiles. A null picture when it cannot be had.
    QCoro::Task<QImage> picture(QString address, QSize pixels, Share share = Share::tile);
    // The decoded picture of a network address at what covers `pixels`, not kept among the tiles:
    // from the disk cache when it holds it, else downloaded and then cached. A null picture when
    // it cannot be had.
    QCoro::Task<QImage> fetch(QString url, QSize pixels, Share share = Share::tile);

    // The picture of `address` for a view that draws it itself and keeps it, at no more than what
    // covers `covering` (its aspect kept; its own size for an empty `covering`), decoded off the
    // UI thread: a network address through `loader`, a file from the disk. Nothing for a network
    // address without a loader; a null picture when it cannot be had.
    static QCoro::Task<std::optional<QImage>> loadCovering(std::shared_ptr<ImageLoaderX> loader, QString address,
                                                           QSize covering, Share share = Share::tile);

    // The cache file that holds (or would hold) the picture of `url`.
    QString cacheFileOf(const QString &url) const;
    // What the window's tiles hold, in bytes.
    qint64 heldTileBytes() const;
    qint64 tileBudgetBytes() const;

    static bool isNetworkAddress(const QString &address);
    // A file's picture at what covers `pixels`, off the UI thread, on the workers of the tiles.
    static QCoro::Task<QImage> decodeFile(QString path, QSize pixels);

private:
    QString m_cacheDir;
    Download m_download;
    std::function<QString(const QString &)> m_assetFile;
    QCache<QString, QImage> m_tiles;
    PictureDownloadGate m_downloads;
    // Tells the views' loads that outlive the loader to stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
