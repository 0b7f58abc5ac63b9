/*
 * Paints the picture itself and lays child widgets over it: a centred column and a banner along
 * the bottom edge. The constructor builds the widgets, starts loadBlurred() and calls render(),
 * which runs again on each stateChanged, sets texts and visibility and ends in place().
 * loadBlurred() takes the picture from a cache shared by all views, or starts a coroutine that
 * loads it, blurs it on a worker thread, caches it and asks for a repaint. The coroutines hold a
 * shared flag that the destructor clears, and check it before they touch the view or the bloc.
 */
#include "toolwin/ai_loading_ui.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_panel_manager.h"
#include "platform/screen_adapter2.h"
#include "toolwin/ai_tool_view_rules.h"
#include "toolwin/base_ai_bloc.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/progress_pill.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/web_link_opener.h"
#include "winkit/panel_look.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

constexpr double columnWidth = 300;
constexpr double dotsSize = 48;
constexpr double bannerHeight = 44;

// Atomic because blurToSize() raises it on a worker thread.
std::atomic<int> blurCount{0};

// One horizontal pass of a box blur of radius `r` over premultiplied ARGB rows, from `in` to `out`.
void boxPass(const QImage &in, QImage &out, int r)
{
    const int w = in.width();
    const int h = in.height();
    // The sums slide along the row, so the cost per pixel does not grow with `r`. With r = 1,
    // pixel 0 averages src[0], src[0] and src[1]; the step to pixel 1 adds src[2] and drops one
    // src[0].
    const int span = 2 * r + 1;
    for (int y = 0; y < h; ++y) {
        const auto *src = reinterpret_cast<const QRgb *>(in.constScanLine(y));
        auto *dst = reinterpret_cast<QRgb *>(out.scanLine(y));
        int sum[4] = {0, 0, 0, 0};
        auto add = [&sum](QRgb p, int sign) {
            sum[0] += sign * qAlpha(p);
            sum[1] += sign * qRed(p);
            sum[2] += sign * qGreen(p);
            sum[3] += sign * qBlue(p);
        };
        // The edge pixels repeat beyond the edges.
        for (int i = -r; i <= r; ++i)
            add(src[std::clamp(i, 0, w - 1)], 1);
        for (int x = 0; x < w; ++x) {
            // The channels are premultiplied, so no colour sum exceeds the alpha sum, and the
            // averages remain valid premultiplied pixels.
            dst[x] = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            add(src[std::min(x + r + 1, w - 1)], 1);
            add(src[std::max(x - r, 0)], -1);
        }
    }
}

// A Gaussian blur of `sigma` pixels, as three box blurs each way.
QImage gaussianBlur(QImage picture, double sigma)
{
    if (picture.isNull() || sigma <= 0)
        return picture;
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three boxes of width n have a variance of 3(n² - 1)/12; solved for n = 2 * radius + 1. Sigma
    // 10 gives the root of 401, about 20.02, and so radius 10. The lower bound of 1 keeps a small
    // sigma from blurring nothing.
    const int radius = std::max(1, int(std::lround((std::sqrt(12 * sigma * sigma / 3 + 1) - 1) / 2)));
    QImage scratch(picture.size(), picture.format());
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(picture, scratch, radius);
        // boxPass() works along rows only, so the picture is turned a quarter, blurred and turned
        // back. Each turn swaps width and height, which is why the scratch image is made anew: 300
        // by 200 needs one of 200 by 300.
        picture = scratch.transformed(QTransform().rotate(90));
        scratch = QImage(picture.size(), picture.format());
        boxPass(picture, scratch, radius);
        picture = scratch.transformed(QTransform().rotate(-90));
        scratch = QImage(picture.size(), picture.format());
    }
    return picture;
}

// The picture scaled to cover `size`, cut to it and blurred.
QImage blurToSize(QImage picture, QSize size, double sigma)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    picture = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The cut is centred: a 300 by 200 picture covering 100 by 100 is scaled to 150 by 100 and
    // loses 25 columns on each side.
    const QRect cut((picture.width() - size.width()) / 2, (picture.height() - size.height()) / 2, size.width(),
                    size.height());
    ++blurCount;
    return gaussianBlur(picture.copy(cut), sigma);
}

// The blurred pictures made so far, by picture and size: the view is built anew with every
// generation and redrawn every second while one runs.
QCache<QString, QImage> &blurCache()
{
    // The limit is in bytes, as each entry is inserted with its byte count as cost: 64 MiB in all.
    static QCache<QString, QImage> cache(64 * 1024 * 1024);
    return cache;
}

QString cacheKey(const QString &path, QSize size)
{
    // The change time is part of the key, so a file overwritten under the same path is blurred
    // again.
    const qint64 changed = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    return path + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height())
        + QLatin1Char('|') + QString::number(changed);
}

} // namespace

int AILoadingUI::blursMade()
{
    return blurCount;
}

AILoadingUI::AILoadingUI(BaseAIBloc &bloc, Collaborators collaborators, std::optional<QSizeF> boxSize,
                         QString picturePath, QSizeF pictureSize, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_c(std::move(collaborators))
    , m_path(std::move(picturePath))
    , m_pictureSize(qRound(sd(pictureSize.width())), qRound(sd(pictureSize.height())))
    , m_column(new QWidget(this))
    , m_dots(new HexagonDotsView(Qt::white, sd(dotsSize)))
    , m_state(PanelLook::label(QString(), 16))
    , m_bar(new ProgressPill)
    , m_banner(new QWidget(this))
{
    setObjectName(QStringLiteral("aiLoadingUI"));
    if (boxSize) {
        m_box = QSize(qRound(sd(boxSize->width())), qRound(sd(boxSize->height())));
        setFixedSize(*m_box);
    }
    using PanelLook::px;
    m_column->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(14));
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_state->setObjectName(QStringLiteral("stateText"));
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setWordWrap(true);
    column->addWidget(m_state);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setFixedWidth(px(240));
    column->addWidget(m_bar, 0, Qt::AlignHCenter);
    // The texts of the current language are set by each render.
    m_cancelText = PanelLook::label(QString(), 14, PanelLook::dimText);
    QFont underlined = m_cancelText->font();
    underlined.setUnderline(true);
    m_cancelText->setFont(underlined);
    // The task holds the flag and a pointer to the bloc rather than the view, and asks nothing if
    // the view is gone by the time it starts.
    m_cancel = new CommonTap([this] {
        ErrorGuard::spawn("cancel question", [bloc = &m_bloc, alive = m_alive]() -> QCoro::Task<> {
            if (*alive)
                co_await bloc->askCancelGeneration();
        });
    }, m_cancelText);
    m_cancel->setObjectName(QStringLiteral("cancelLink"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);

    m_banner->setObjectName(QStringLiteral("slowBanner"));
    m_banner->setAutoFillBackground(true);
    QPalette bannerColours = m_banner->palette();
    bannerColours.setColor(QPalette::Window, QColor::fromRgba(0xCC2A2A2A));
    m_banner->setPalette(bannerColours);
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(px(16), 0, px(16), 0);
    row->setSpacing(px(8));
    row->addStretch(1);
    row->addWidget(PanelLook::label(QStringLiteral("想要更快生成速度"), 14));
    m_fasterText = PanelLook::label(QString(), 14, PanelLook::link);
    auto *linkTap = new CommonTap([web = m_c.web] {
        if (web)
            web->open(TipDialogWidgets::HelpLinks::section(QStringLiteral("faster-generation")));
    }, m_fasterText);
    linkTap->setObjectName(QStringLiteral("fasterLink"));
    linkTap->setCursor(Qt::PointingHandCursor);
    row->addWidget(linkTap);
    row->addStretch(1);

    // Connected with the view as receiver, so the connection ends with it. render() comes last, as
    // it needs all the widgets built above.
    connect(&m_bloc, &BlocBase::stateChanged, this, &AILoadingUI::render);
    loadBlurred();
    render();
}

// Coroutines still waiting hold their own share of the flag and learn from it that the view is
// gone.
AILoadingUI::~AILoadingUI()
{
    *m_alive = false;
}

QSize AILoadingUI::sizeHint() const
{
    return m_box.value_or(QSize(PanelLook::px(682), PanelLook::px(682)));
}

QString AILoadingUI::stateText() const
{
    return m_state->text();
}

// May reach beyond the view when the picture is larger; paintEvent() clips it. At scale 1 the
// placeholder, 512 wide, starts at x = 85 in a view 682 wide.
QRect AILoadingUI::pictureRect() const
{
    const QSize size = m_path.isEmpty() ? QSize(PanelLook::px(placeholderWidth), PanelLook::px(placeholderHeight))
                                        : m_pictureSize;
    QRect place(QPoint(0, 0), size);
    place.moveCenter(rect().center());
    return place;
}

void AILoadingUI::loadBlurred()
{
    if (m_path.isEmpty() || m_pictureSize.isEmpty())
        return;
    // Blurred in device pixels, so that it stays sharp to the screen's grid: 512 by 682 at a ratio
    // of 1.5 becomes 768 by 1023. Sigma grows by the same ratio, which keeps the look equal on all
    // screens.
    const QSize pixels = m_pictureSize * devicePixelRatioF();
    const QString key = cacheKey(m_path, pixels);
    // The cache owns the object and may drop it on a later insert, so the view keeps its own
    // QImage, which shares the pixels.
    if (const QImage *cached = blurCache().object(key)) {
        m_blurred = *cached;
        return;
    }
    const double sigma = sd(blurSigma) * devicePixelRatioF();
    // Everything needed before the flag is checked is captured by value; `this` may dangle once
    // the coroutine has waited.
    ErrorGuard::spawn("AILoadingUI blur", [this, alive = m_alive, key, path = m_path, pixels, sigma,
                                           loader = m_c.loader]() -> QCoro::Task<> {
        // The one picture of the view, blurred under the progress.
        auto loading = ImageLoaderX::loadCovering(loader, path, pixels, ImageLoaderX::Share::alone);
        const std::optional<QImage> picture = co_await loading;
        // Without a picture the view stays as it is: the dark box under the veil.
        if (!picture)
            co_return;
        // The worker gets copies only and touches neither the view nor the cache, which has no
        // locking of its own.
        QFuture<QImage> blurring = QtConcurrent::run([decoded = *picture, pixels, sigma] {
            return blurToSize(decoded, pixels, sigma);
        });
        QImage blurred = co_await blurring;
        if (blurred.isNull())
            co_return;
        // Inserted before the flag is checked, so a view closed meanwhile still leaves its result
        // to the next one. The cache deletes an entry that costs more than its limit at once,
        // hence the separate copy and the use of `blurred` afterwards.
        blurCache().insert(key, new QImage(blurred), int(std::min<qsizetype>(blurred.sizeInBytes(), INT_MAX)));
        if (!*alive)
            co_return;
        m_blurred = std::move(blurred);
        update();
    });
}

// Reads everything afresh from the bloc and keeps nothing between calls. Without a running engine
// the kind stays empty, which hides the bar.
void AILoadingUI::render()
{
    const BaseAIState &state = m_bloc.state();
    const AIPanelManager &holder = m_bloc.holder();
    AIToolViewRules::Facts facts;
    facts.state = holder.genState;
    facts.progress = holder.genProgress;
    facts.waitCount = holder.waitCount;
    const LangLookup lang = [texts = m_c.texts](const QString &key) { return texts ? texts->textSpecial(key) : key; };
    // The run's own engine: the window may have taken another one since the run began.
    if (const std::shared_ptr<AbsAIEngine> engine = m_bloc.runningEngine()) {
        facts.engineKind = engine->entity().engine;
        facts.engineName = engine->entity().name(lang);
    }

    m_state->setText(AIToolViewRules::stateText(facts, lang));
    m_cancelText->setText(lang(langKeyName(LangKey::cancel)));
    m_fasterText->setText(lang(langKeyName(LangKey::click_to_know)) + QStringLiteral(" >"));
    const bool bar = AIToolViewRules::showsProgressBar(facts.engineKind);
    m_bar->setVisible(bar);
    // The percentage is held at 0 or above, because a progress of -1 would read "-100.0%".
    if (bar)
        m_bar->setProgress(holder.genProgress, AIToolViewRules::percentText(std::max(0.0, holder.genProgress)));
    m_cancel->setVisible(AIToolViewRules::offersCancel(facts.state));
    m_banner->setVisible(state.longTimeTip);
    // New texts and hidden rows change the column's height, so it is centred again.
    place();
}

void AILoadingUI::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void AILoadingUI::place()
{
    // Leaves 16 units free on each side of a narrow view: at scale 1, a view 200 wide gives a
    // column of 168.
    const int width = std::min(PanelLook::px(columnWidth), std::max(0, this->width() - PanelLook::px(32)));
    m_column->setFixedWidth(width);
    // The width is fixed first, as the height of the wrapped state text depends on it.
    m_column->adjustSize();
    m_column->move((this->width() - width) / 2, (height() - m_column->height()) / 2);
    const int bannerPx = PanelLook::px(bannerHeight);
    // Set even while the banner is hidden, so it is in place when render() shows it.
    m_banner->setGeometry(0, height() - bannerPx, this->width(), bannerPx);
}

void AILoadingUI::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect box = rect();
    painter.setClipRect(box);
    painter.fillRect(box, QColor::fromRgba(boxColour));
    // The placeholder is painted without the veil, so it keeps its exact grey.
    if (m_path.isEmpty()) {
        painter.fillRect(pictureRect(), QColor::fromRgba(placeholderColour));
        return;
    }
    if (!m_blurred.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(), m_blurred);
    }
    // Goes over the whole box, also beside the picture and while the blur is still being made.
    painter.fillRect(box, QColor::fromRgba(veilColour));
}

#include "moc_ai_loading_ui.cpp"
