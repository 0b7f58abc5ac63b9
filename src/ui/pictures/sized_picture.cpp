#include "ui/pictures/sized_picture.h"

#include "core/error_guard.h"

#include <QCoreApplication>
#include <QMetaObject>

SizedPicture::SizedPicture(ImageLoaderX::Handle loader, QString address, std::function<void()> changed,
                           ImageLoaderX::Share share)
    : m_loader(std::move(loader))
    , m_address(std::move(address))
    , m_changed(std::move(changed))
    , m_share(share)
{
}

SizedPicture::~SizedPicture()
{
    *m_alive = false;
}

void SizedPicture::fit(QSize pixels)
{
    if (m_state == State::failed)
        return;
    if (m_decodedFor) {
        const QSize decoded = *m_decodedFor;
        // The picture's own size serves every view; a smaller view draws the larger picture.
        if (decoded.isEmpty() || pixels.isEmpty())
            return;
        if (pixels.width() <= decoded.width() * 1.25 && pixels.height() <= decoded.height() * 1.25)
            return;
    }
    decode(pixels);
}

QImage SizedPicture::picture()
{
    if (!m_own.isNull() || m_state != State::loaded || !m_decodedFor)
        return m_own;
    ImageLoaderX *loader = m_loader.get();
    QImage tile = loader ? loader->held(m_address, *m_decodedFor) : QImage();
    if (tile.isNull() && !m_decoding)
        decode(*m_decodedFor);
    return tile;
}

void SizedPicture::decode(QSize pixels)
{
    m_decodedFor = pixels;
    m_decoding = true;
    const int generation = ++m_generation;
    ErrorGuard::spawn("SizedPicture", [this, alive = m_alive, generation, loader = m_loader, address = m_address,
                                       pixels, share = m_share]() -> QCoro::Task<> {
        // Two statements: GCC 12 miscompiles a co_await in each branch of a conditional.
        QImage decoded;
        ImageLoaderX *through = loader.get();
        if (through) {
            auto decoding = through->picture(address, pixels, share);
            decoded = co_await decoding;
        } else if (!ImageLoaderX::isNetworkAddress(address)) {
            auto decoding = ImageLoaderX::decodeFile(address, pixels);
            decoded = co_await decoding;
        }
        if (!*alive || generation != m_generation)
            co_return;
        m_decoding = false;
        if (decoded.isNull()) {
            m_state = State::failed;
            m_own = QImage();
        } else {
            m_state = State::loaded;
            m_pictureSize = decoded.size();
            // Held here only where the window's tiles could not take it.
            ImageLoaderX *keeper = loader.get();
            m_own = keeper && !keeper->held(address, pixels).isNull() ? QImage() : decoded;
        }
        // Told on the next turn of the event loop: a tile the window holds is there at once, and
        // its view may be in the middle of a paint or of its constructor.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, generation] {
                if (*alive && generation == m_generation && m_changed)
                    m_changed();
            },
            Qt::QueuedConnection);
    });
}
