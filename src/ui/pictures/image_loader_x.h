#pragma once

#include "ui/pictures/picture_view.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The window's picture views of network addresses and files, with a placeholder and an error view.
// A network picture is kept in a disk cache once it downloaded and decoded: a later load of the
// same address reads the disk and does not touch the network. A failed download, or a body that
// is no picture, shows the error view and caches nothing. Decoding and the cache's file work run
// off the UI thread.
class ImageLoaderX {
public:
    static constexpr const char *serviceName = "ImageLoaderX";
    static constexpr int fadeInMs = 250;

    // How a network picture's bytes are fetched: the body at the address, or nothing when it
    // cannot be had. The window's composition root hands in the network layer's
    // (PictureDownloads::downloader()), whose downloads under way end when the loader goes.
    using Download = std::function<QCoro::Task<std::optional<QByteArray>>(QString url)>;

    // `cacheDir` holds the cached pictures; `assetFile` turns an asset path ("assets/image/x.png")
    // into the file to read (without it the path is read as it stands).
    ImageLoaderX(QString cacheDir, Download download, std::function<QString(const QString &)> assetFile = {});
    ~ImageLoaderX();

    // An address beginning with "http" (so also "https") is a network picture, faded in, with
    // `placeholder` (an asset path) centred while it loads and as the error view; an empty address
    // shows the error view at once; any other text is a file.
    PictureView *loadImage(const QString &address, const QString &placeholder);
    // A network picture of the given fit and size (design units) without placeholder; an empty
    // address or a failure shows an empty box of that size. It never reads files.
    PictureView *loadImageWithoutPlaceholder(const QString &address, PictureView::Fit fit,
                                             std::optional<double> height = std::nullopt,
                                             std::optional<double> width = std::nullopt);

    // The decoded picture of a network address: from the cache when it holds it, else downloaded
    // and then cached. A null picture when it cannot be had.
    QCoro::Task<QImage> fetch(QString url);

    // The picture of `address` for a view that draws it itself at `covering` pixels: a network
    // address through `loader`, a file decoded off the UI thread at no more than what covers
    // `covering` (its aspect kept; its own size for an empty `covering`), so a large file costs
    // the memory of what shows. Nothing for a network address without a loader; a null picture
    // when it cannot be had.
    static QCoro::Task<std::optional<QImage>> loadCovering(std::shared_ptr<ImageLoaderX> loader, QString address,
                                                           QSize covering);

    // The cache file that holds (or would hold) the picture of `url`.
    QString cacheFileOf(const QString &url) const;

private:
    QCoro::Task<QImage> readFile(QString file);
    void loadInto(PictureView *view, QString address, bool network, QPixmap failure, QSize failureSize, int fadeMs);

    QString m_cacheDir;
    Download m_download;
    std::function<QString(const QString &)> m_assetFile;
    // Tells the views' loads that outlive the loader to stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
