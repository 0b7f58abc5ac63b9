/*
 * Turns an address into a decoded picture of a wanted size, or into a view that shows it. A
 * request looks first among the decoded tiles in memory; a local file is then decoded directly,
 * while a network address goes through the disk cache and after that the download gate. Decoding
 * runs on a small worker pool, and the coroutines await it. Because the loader can be destroyed
 * during a wait, they hold a shared flag and test it before they touch members again.
 */
#include "ui/pictures/image_loader_x.h"

#include "core/app_paths.h"
#include "core/log_x.h"
#include "picture/picture_covering.h"
#include "picture/picture_limits.h"
#include "platform/screen_adapter2.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/sized_picture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// The workers that decode the tiles: two at a time, so that the pictures decoded whole cost at
// most two of them at once.
QThreadPool &tileWorkers()
{
    // Never deleted, so no destructor waits for running decodes when the program exits.
    static QThreadPool *workers = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(2);
        return pool;
    }();
    return *workers;
}

// What a picture decoded whole may take in RGBA.
qint64 wholeLimit(ImageLoaderX::Share share)
{
    return share == ImageLoaderX::Share::alone ? PictureLimits::decodeLimitBytes()
                                               : ImageLoaderX::wholeNetworkPictureBytes;
}

// Local files get the full decode limit whatever the caller's share; the share matters for network
// pictures only.
QImage decodeFileCovering(const QString &path, QSize pixels)
{
    return PictureCovering::read(path, pixels, PictureLimits::decodeLimitBytes());
}

QImage decodeCached(const QString &path, QSize pixels, ImageLoaderX::Share share)
{
    return PictureCovering::read(path, pixels, wholeLimit(share));
}

// Decodes a download and, only when it is a picture, keeps its bytes in the cache; a cache file of
// the address that could not be read goes.
QImage decodeAndKeep(const QByteArray &bytes, const QString &cacheFile, QSize pixels, ImageLoaderX::Share share)
{
    // Decoding comes before writing, so a body that is no picture, such as an error page, never
    // enters the cache.
    QImage picture = PictureCovering::read(bytes, pixels, wholeLimit(share));
    if (picture.isNull()) {
        QFile::remove(cacheFile);
        return picture;
    }
    // QSaveFile replaces the target only on commit, so a failed or partial write leaves no
    // half-written cache file. The picture is returned even when saving fails.
    QSaveFile file(cacheFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        LogX::w(QStringLiteral("ImageLoaderX: the picture could not be cached: ") + cacheFile);
    return picture;
}

QString tileKey(const QString &address, QSize pixels)
{
    // The size is part of the key, so one address can hold several tiles, for example the address,
    // a line break and 200x100.
    return address + QLatin1Char('\n') + QString::number(pixels.width()) + QLatin1Char('x')
        + QString::number(pixels.height());
}

} // namespace

ImageLoaderX::ImageLoaderX(QString cacheDir, Download download, std::function<QString(const QString &)> assetFile,
                           qint64 tileBudgetBytes)
    : m_cacheDir(std::move(cacheDir))
    , m_download(std::move(download))
    , m_assetFile(std::move(assetFile))
    , m_tiles(tileBudgetBytes)
{
}

// Coroutines and handles share this flag and may outlive the loader; they read it instead of the
// loader itself.
ImageLoaderX::~ImageLoaderX()
{
    *m_alive = false;
}

ImageLoaderX::Handle ImageLoaderX::handle() const
{
    Handle handle;
    handle.m_loader = const_cast<ImageLoaderX *>(this);
    handle.m_alive = m_alive;
    return handle;
}

bool ImageLoaderX::isNetworkAddress(const QString &address)
{
    return address.startsWith(QLatin1String("http"));
}

QString ImageLoaderX::cacheFileOf(const QString &url) const
{
    // The digest gives a file name of fixed length without characters a path forbids. The wanted
    // size is not part of it, so all sizes of one address share one file.
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_cacheDir + QLatin1Char('/') + QString::fromLatin1(digest);
}

qint64 ImageLoaderX::heldTileBytes() const
{
    return m_tiles.totalCost();
}

qint64 ImageLoaderX::tileBudgetBytes() const
{
    return m_tiles.maxCost();
}

QImage ImageLoaderX::held(const QString &address, QSize pixels)
{
    // The lookup also marks the tile as recently used. The returned image shares its pixels by
    // reference count, so it stays valid if the tile is evicted later.
    const QImage *tile = m_tiles.object(tileKey(address, pixels));
    return tile ? *tile : QImage();
}

QCoro::Task<QImage> ImageLoaderX::decodeFile(QString path, QSize pixels)
{
    co_return co_await QtConcurrent::run(&tileWorkers(), decodeFileCovering, path, pixels);
}

QCoro::Task<QImage> ImageLoaderX::picture(QString address, QSize pixels, Share share)
{
    if (QImage tile = held(address, pixels); !tile.isNull())
        co_return tile;
    const std::shared_ptr<bool> alive = m_alive;
    // Two statements: GCC 12 miscompiles a co_await in each branch of a conditional.
    QImage decoded;
    if (isNetworkAddress(address)) {
        auto fetching = fetch(address, pixels, share);
        decoded = co_await fetching;
    } else {
        auto decoding = decodeFile(address, pixels);
        decoded = co_await decoding;
    }
    // A failed picture is not kept, so the next request tries again. If the loader went, the
    // caller still gets the picture but the tile store is left alone.
    if (!*alive || decoded.isNull())
        co_return decoded;
    // The cache owns the new image and deletes it at once if its cost exceeds the whole budget;
    // the caller's copy is not affected.
    m_tiles.insert(tileKey(address, pixels), new QImage(decoded), decoded.sizeInBytes());
    co_return decoded;
}

QCoro::Task<QImage> ImageLoaderX::fetch(QString url, QSize pixels, Share share)
{
    // Copies: the loader may be gone when the waits below end.
    const QString cacheFile = cacheFileOf(url);
    const QString cacheDir = m_cacheDir;
    const std::shared_ptr<bool> alive = m_alive;
    if (QFile::exists(cacheFile)) {
        QImage cached = co_await QtConcurrent::run(&tileWorkers(), decodeCached, cacheFile, pixels, share);
        if (!cached.isNull())
            co_return cached;
        // A damaged cache file is fetched again; the download replaces it.
        LogX::w(QStringLiteral("ImageLoaderX: unreadable cache file: ") + cacheFile);
    }
    // The wait for the cached file may have outlasted the loader, so the flag is tested before the
    // member is read.
    if (!*alive || !m_download)
        co_return QImage();
    // The pass is held until the body is decoded and written: the memory it let the body take
    // stays taken until then.
    auto entering = m_downloads.enter(url);
    const std::shared_ptr<PictureDownloadGate::Pass> pass = co_await entering;
    if (!*alive || !pass)
        co_return QImage();
    std::optional<QByteArray> body = co_await m_download(url, pass->room());
    // Called before the body is tested, so a failed download reports its end to the gate too.
    pass->downloaded();
    if (!*alive || !body)
        co_return QImage();
    // A missing folder is only logged: the write in the worker then fails as well, and the picture
    // is still shown.
    if (!AppPaths::ensureDir(cacheDir))
        LogX::w(QStringLiteral("ImageLoaderX: no cache folder: ") + cacheDir);
    QImage picture =
        co_await QtConcurrent::run(&tileWorkers(), decodeAndKeep, *std::move(body), cacheFile, pixels, share);
    if (picture.isNull())
        LogX::w(QStringLiteral("ImageLoaderX: the download is no picture, or too large a one: ") + url);
    co_return picture;
}

// Bypasses the tile store in both branches. Nothing comes back only for a network address without
// a loader; a failed load gives a null image instead. The shared pointer, taken by value, keeps
// the loader alive through the waits.
QCoro::Task<std::optional<QImage>> ImageLoaderX::loadCovering(std::shared_ptr<ImageLoaderX> loader, QString address,
                                                               QSize covering, Share share)
{
    // Two statements: GCC 12 miscompiles a co_await in each branch of a conditional.
    QImage picture;
    if (isNetworkAddress(address)) {
        if (!loader)
            co_return std::nullopt;
        auto fetching = loader->fetch(address, covering, share);
        picture = co_await fetching;
    } else {
        auto decoding = decodeFile(address, covering);
        picture = co_await decoding;
    }
    co_return picture;
}

PictureView *ImageLoaderX::loadImage(const QString &address, const QString &placeholder)
{
    const QString placeholderFile = m_assetFile ? m_assetFile(placeholder) : placeholder;
    const QPixmap placeholderPicture = placeholder.isEmpty() ? QPixmap() : packagedPicture(placeholderFile);
    auto *view = new PictureView(PictureView::Fit::cover, QSize());
    if (address.isEmpty()) {
        view->showError(placeholderPicture, QSize());
        return view;
    }
    const bool network = isNetworkAddress(address);
    // A local file passes an empty first picture and no fade; both kinds pass the placeholder as
    // the second picture.
    view->showSized(std::make_unique<SizedPicture>(handle(), address), network ? placeholderPicture : QPixmap(),
                    placeholderPicture, QSize(), network ? fadeInMs : 0);
    return view;
}

PictureView *ImageLoaderX::loadImageWithoutPlaceholder(const QString &address, PictureView::Fit fit,
                                                       std::optional<double> height, std::optional<double> width)
{
    // A side that is not given becomes 0.
    const QSize size(width ? qRound(sd(*width)) : 0, height ? qRound(sd(*height)) : 0);
    auto *view = new PictureView(fit, size);
    // Local paths and empty addresses end here with an empty error picture; only network addresses
    // are loaded.
    if (!isNetworkAddress(address)) {
        view->showError(QPixmap(), size);
        return view;
    }
    view->showSized(std::make_unique<SizedPicture>(handle(), address), QPixmap(), QPixmap(), size, 0);
    return view;
}
