#include "app/splash_view.h"

#include "app/splash_bloc.h"
#include "core/i18n.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"

#include <QPainter>

SplashView::SplashView(std::unique_ptr<SplashBloc> bloc, std::shared_ptr<I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::move(bloc))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (texts) {
        m_poster = QPixmap(texts->imgFile(LangImgKey::bg_poster));
        m_logo = QPixmap(texts->imgFile(LangImgKey::logo_name));
    }
    connect(m_bloc.get(), &BlocBase::stateChanged, this, qOverload<>(&QWidget::update));
    m_bloc->add(SplashInitEvent{});
}

SplashView::~SplashView()
{
    m_bloc->close();
}

void SplashView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), QColor(0xFF2B2B2B));
    if (!m_poster.isNull()) {
        // Covers the window and stays centred, as a poster cut to the window would.
        const QSize covering = m_poster.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        QRect target(QPoint(0, 0), covering);
        target.moveCenter(rect().center());
        painter.drawPixmap(target, m_poster);
    }
    const QPoint centre = rect().center();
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
    painter.drawText(progress, Qt::AlignCenter, QStringLiteral("%1%").arg(m_bloc->state().progress));
}
