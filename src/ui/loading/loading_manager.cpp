#include "ui/loading/loading_manager.h"

#include "core/error_guard.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/loading/loading_style.h"
#include "ui/uix.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr QRgb dotsColour = 0xFF39B0FA;

// The layer's view: it fills whatever the overlay gives it (its size hint is unbounded) and holds
// the animation in its middle.
class LoadingLayer : public QWidget {
public:
    LoadingLayer(QColor colour, QString clickTip, std::weak_ptr<UIX> uix)
        : m_colour(colour)
        , m_clickTip(std::move(clickTip))
        , m_uix(std::move(uix))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new HexagonDotsView(QColor::fromRgba(dotsColour), sd(30), this), 0, Qt::AlignCenter);
    }

    QSize sizeHint() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_colour);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Taken here, so the mask under the layer never sees it.
        event->accept();
        if (m_clickTip.isEmpty())
            return;
        ValidHit::run([this] {
            if (const std::shared_ptr<UIX> uix = m_uix.lock())
                uix->showCenterToast(m_clickTip);
        });
    }

private:
    QColor m_colour;
    QString m_clickTip;
    std::weak_ptr<UIX> m_uix;
};

} // namespace

LoadingManager::LoadingManager(std::shared_ptr<UIX> uix)
    : m_uix(std::move(uix))
{
}

bool LoadingManager::showing() const
{
    return m_layer && !m_layer->isClosed();
}

void LoadingManager::showLoading(const QString &clickTip)
{
    if (showing())
        return;
    // The default style: the default scene on a transparent box, so the page stays visible.
    const LoadingStyle style{ListViewScene::DEFAULT, QColor(Qt::transparent)};
    DialogOverlay::Options options;
    options.clickDismiss = false;
    options.maskColor = Qt::transparent;
    options.tag = QString::fromLatin1(loadingTag);
    m_layer = m_uix->showOverlay(new LoadingLayer(style.background(), clickTip, m_uix), std::move(options));
}

void LoadingManager::hideLoading()
{
    // Only our own layer, and only while it shows: whatever else is on top is the user's.
    if (!showing())
        return;
    m_layer.clear();
    ErrorGuard::spawn("LoadingManager::hideLoading", [uix = m_uix]() -> QCoro::Task<> {
        co_await uix->closeDialog(QString::fromLatin1(loadingTag));
    });
}

DialogOverlay *LoadingManager::layer() const
{
    return showing() ? m_layer.data() : nullptr;
}
