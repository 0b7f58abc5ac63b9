#include "ui/pictures/image_loader_x.h"

#include "core/app_paths.h"
#include "core/error_guard.h"
#include "core/log_x.h"
#include "platform/screen_adapter2.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

QImage decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// Decodes a download and, only when it is a picture, keeps its bytes in the cache.
QImage decodeAndKeep(const QByteArray &bytes, const QString &cacheFile)
{
    QImage picture = decode(bytes);
    if (picture.isNull())
        return picture;
    QSaveFile file(cacheFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        LogX::w(QStringLiteral("ImageLoaderX: the picture could not be cached: ") + cacheFile);
    return picture;
}

QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

// The file's picture at no more than what covers `target`, its aspect kept.
QImage readCovering(const QString &path, QSize target)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize own = reader.size();
    if (target.width() > 0 && target.height() > 0 && own.width() > target.width() && own.height() > target.height())
        reader.setScaledSize(own.scaled(target, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

bool isNetworkAddress(const QString &address)
{
    return address.startsWith(QLatin1String("http"));
}

} // namespace

ImageLoaderX::ImageLoaderX(QString cacheDir, Download download, std::function<QString(const QString &)> assetFile)
    : m_cacheDir(std::move(cacheDir))
    , m_download(std::move(download))
    , m_assetFile(std::move(assetFile))
{
}

ImageLoaderX::~ImageLoaderX()
{
    *m_alive = false;
}

QString ImageLoaderX::cacheFileOf(const QString &url) const
{
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return m_cacheDir + QLatin1Char('/') + QString::fromLatin1(digest);
}

QCoro::Task<QImage> ImageLoaderX::readFile(QString file)
{
    co_return co_await QtConcurrent::run(readPicture, file);
}

QCoro::Task<QImage> ImageLoaderX::fetch(QString url)
{
    // Copies: the loader may be gone when the waits below end.
    const QString cacheFile = cacheFileOf(url);
    const QString cacheDir = m_cacheDir;
    const std::shared_ptr<bool> alive = m_alive;
    if (QFile::exists(cacheFile)) {
        QImage cached = co_await readFile(cacheFile);
        if (!cached.isNull())
            co_return cached;
        // A damaged cache file is fetched again; the download replaces it.
        LogX::w(QStringLiteral("ImageLoaderX: unreadable cache file: ") + cacheFile);
    }
    if (!*alive || !m_download)
        co_return QImage();
    const std::optional<QByteArray> body = co_await m_download(url);
    if (!*alive || !body)
        co_return QImage();
    const QByteArray bytes = *body;
    if (!AppPaths::ensureDir(cacheDir))
        LogX::w(QStringLiteral("ImageLoaderX: no cache folder: ") + cacheDir);
    QImage picture = co_await QtConcurrent::run(decodeAndKeep, bytes, cacheFile);
    if (picture.isNull())
        LogX::w(QStringLiteral("ImageLoaderX: the download is no picture"));
    co_return picture;
}

QCoro::Task<std::optional<QImage>> ImageLoaderX::loadCovering(std::shared_ptr<ImageLoaderX> loader, QString address,
                                                               QSize covering)
{
    // Two statements: GCC 12 miscompiles a co_await in each branch of a conditional.
    QImage picture;
    if (isNetworkAddress(address)) {
        if (!loader)
            co_return std::nullopt;
        auto fetching = loader->fetch(address);
        picture = co_await fetching;
    } else {
        QFuture<QImage> decoding = QtConcurrent::run(readCovering, address, covering);
        picture = co_await decoding;
    }
    co_return picture;
}

PictureView *ImageLoaderX::loadImage(const QString &address, const QString &placeholder)
{
    const QString placeholderFile = m_assetFile ? m_assetFile(placeholder) : placeholder;
    const QPixmap placeholderPicture = placeholder.isEmpty() ? QPixmap() : QPixmap(placeholderFile);
    auto *view = new PictureView(PictureView::Fit::cover, QSize());
    if (address.isEmpty()) {
        view->showError(placeholderPicture, QSize());
        return view;
    }
    const bool network = isNetworkAddress(address);
    view->showLoading(network ? placeholderPicture : QPixmap());
    loadInto(view, address, network, placeholderPicture, QSize(), network ? fadeInMs : 0);
    return view;
}

PictureView *ImageLoaderX::loadImageWithoutPlaceholder(const QString &address, PictureView::Fit fit,
                                                       std::optional<double> height, std::optional<double> width)
{
    const QSize size(width ? qRound(sd(*width)) : 0, height ? qRound(sd(*height)) : 0);
    auto *view = new PictureView(fit, size);
    if (address.isEmpty()) {
        view->showError(QPixmap(), size);
        return view;
    }
    view->showLoading(QPixmap());
    loadInto(view, address, true, QPixmap(), size, 0);
    return view;
}

void ImageLoaderX::loadInto(PictureView *view, QString address, bool network, QPixmap failure, QSize failureSize,
                            int fadeMs)
{
    ErrorGuard::spawn("ImageLoaderX::load", [this, alive = m_alive, target = QPointer<PictureView>(view),
                                              address = std::move(address), network, failure = std::move(failure),
                                              failureSize, fadeMs]() -> QCoro::Task<> {
        // Two statements: GCC 12 miscompiles a co_await in each branch of a conditional.
        QImage picture;
        if (network)
            picture = co_await fetch(address);
        else
            picture = co_await QtConcurrent::run(readPicture, address);
        if (!target)
            co_return;
        if (picture.isNull())
            target->showError(failure, failureSize);
        else
            target->showPicture(picture, fadeMs);
    });
}
