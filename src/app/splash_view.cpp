#include "app/splash_view.h"

#include "app/splash_bloc.h"
#include "app/splash_poster_cache.h"
#include "core/i18n.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/pictures/packaged_picture.h"

#include <QHideEvent>
#include <QPainter>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

SplashView::SplashView(BlocMaker makeBloc, std::shared_ptr<I18N> texts,
                       std::shared_ptr<const SplashPosterCache> posterCache, QWidget *parent)
    : QWidget(parent)
    , m_makeBloc(std::move(makeBloc))
    , m_posterCache(std::move(posterCache))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (texts) {
        // The poster is read when the window's size is known: its cut may be cached.
        m_posterFile = texts->imgFile(LangImgKey::bg_poster);
        m_logoFile = texts->imgFile(LangImgKey::logo_name);
        m_logo = packagedPicture(m_logoFile);
    }
    // A window that is not painted (started minimised) still logs in.
    QTimer::singleShot(1000, this, &SplashView::startBloc);
}

SplashView::~SplashView()
{
    if (m_bloc)
        m_bloc->close();
}

void SplashView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window hides its widgets too: they keep what they draw for its return.
    if (event->spontaneous())
        return;
    m_poster = QPixmap();
    m_scaledPoster = QPixmap();
    m_posterSmooth = false;
    m_logo = QPixmap();
}

void SplashView::startBloc()
{
    if (m_bloc || !m_makeBloc)
        return;
    m_bloc = m_makeBloc();
    connect(m_bloc.get(), &BlocBase::stateChanged, this, qOverload<>(&QWidget::update));
    m_bloc->add(SplashInitEvent{});
    update();
}

const QPixmap &SplashView::posterFor(QSize size)
{
    const bool covers = !m_scaledPoster.isNull()
        && (m_scaledPoster.width() == size.width() || m_scaledPoster.height() == size.height())
        && m_scaledPoster.width() >= size.width() && m_scaledPoster.height() >= size.height();
    if (covers && (m_posterSmooth || !m_bloc))
        return m_scaledPoster;
    if (m_posterCache && !m_posterFile.isEmpty()) {
        if (std::optional<QImage> cut = m_posterCache->load(m_posterFile, size)) {
            m_scaledPoster = QPixmap::fromImage(std::move(*cut));
            m_posterSmooth = true;
            m_poster = QPixmap();
            return m_scaledPoster;
        }
    }
    if (m_poster.isNull() && !m_posterFile.isEmpty())
        m_poster = packagedPicture(m_posterFile);
    if (m_poster.isNull())
        return m_scaledPoster;
    const QSize covering = m_poster.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    m_posterSmooth = bool(m_bloc);
    m_scaledPoster = m_poster.scaled(covering, Qt::IgnoreAspectRatio,
                                     m_posterSmooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (m_posterSmooth) {
        m_poster = QPixmap();
        if (m_posterCache) {
            // Written off the UI thread: the file is synced before it replaces an older one.
            (void)QtConcurrent::run([cache = m_posterCache, file = m_posterFile, size, cut = m_scaledPoster.toImage()] {
                cache->store(file, size, cut);
            });
        }
    }
    return m_scaledPoster;
}

void SplashView::paintEvent(QPaintEvent *)
{
    if (!m_bloc)
        QTimer::singleShot(0, this, &SplashView::startBloc);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(0xFF2B2B2B));
    // Cut to the window's device pixels: a cut to its logical size would be drawn enlarged, and
    // blurred, on a display of more than one pixel per logical pixel.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const QPixmap &poster = posterFor(pixels);
    if (!poster.isNull()) {
        // Covers the window and stays centred, as a poster cut to the window would.
        QRect target(QPoint(0, 0), poster.size());
        target.moveCenter(QRect(QPoint(0, 0), pixels).center());
        painter.drawPixmap(QRectF(QPointF(target.topLeft()) / ratio, QSizeF(target.size()) / ratio), poster,
                           QRectF(poster.rect()));
    }
    const QPoint centre = rect().center();
    if (m_logo.isNull() && !m_logoFile.isEmpty())
        m_logo = packagedPicture(m_logoFile);
    if (!m_logo.isNull()) {
        QRect box(0, 0, qRound(sd(200)), qRound(sd(150)));
        const QSize fitted = m_logo.size().scaled(box.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(centre);
        painter.drawPixmap(target, m_logo);
    }
    // A 60 x 60 box whose margin (10 left, 50 above) is centred with it: the text sits below and
    // a little right of the centre.
    const int side = qRound(sd(60));
    QRect progress(0, 0, side + qRound(sd(10)), side + qRound(sd(50)));
    progress.moveCenter(centre);
    progress.adjust(qRound(sd(10)), qRound(sd(50)), 0, 0);
    QFont font(QString::fromLatin1(FontFamilies::regular));
    font.setPixelSize(qRound(sd(14)));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(progress, Qt::AlignCenter, QStringLiteral("%1%").arg(m_bloc ? m_bloc->state().progress : 0));
}

#include "moc_splash_view.cpp"
