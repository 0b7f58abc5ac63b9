/*
 * Fills a list's area according to the state given at construction: dots while loading, or a page
 * with picture, text and button when the list is empty, failed or timed out. Those three pages
 * share buildPage and differ only in the picture, its size and the texts; the button runs the
 * retry function. The background is painted the same in every state. The state has no setter and
 * the texts are read once, so a change of either needs a new view.
 */
#include "ui/list_state_view.h"

#include "core/asset_x.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/hexagon_dots_view.h"
#include "ui/image_tap.h"
#include "ui/text_styles.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// QColor ignores the alpha byte of a plain QRgb value, so these colours are opaque whatever that
// byte holds.
const QColor pageColor(0xFF535353);
const QColor loadingColor(0xFFFD4965);
const QColor accentFrom(0xFF04F1F4);
const QColor accentTo(0xFF5A87FE);

int units(double n)
{
    // Widget sizes and spacings are whole pixels, so the scaled value is rounded to the nearest
    // one.
    return qRound(sd(n));
}

// The page's button face: the accent gradient with its label centred.
class ButtonFace : public QWidget {
public:
    ButtonFace(const QString &label, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_label(label)
    {
        setFixedSize(units(220), units(72));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, accentFrom);
        gradient.setColorAt(1, accentTo);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        // A corner radius of half the height makes the ends full half circles.
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The pen was off so that the shape has no outline; text is drawn with the pen, so it has
        // to be set again.
        painter.setPen(Qt::white);
        painter.setFont(Font_Regular_400(Qt::white, 30).font);
        painter.drawText(rect(), Qt::AlignCenter, m_label);
    }

private:
    QString m_label;
};

} // namespace

ListStateView::ListStateView(SuperListState state, std::shared_ptr<I18N> texts, std::function<void()> retry,
                             QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_texts(std::move(texts))
    , m_retry(std::move(retry))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    switch (state) {
    case SuperListState::LOADING: {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new HexagonDotsView(loadingColor, sd(80), this), 0, Qt::AlignCenter);
        break;
    }
    case SuperListState::EMPTY_DATA:
        buildPage(QStringLiteral("loading_empty.png"), {158, 144}, m_texts->text(LangKey::content_empty),
                  m_texts->text(LangKey::refresh));
        break;
    case SuperListState::ERROR:
        buildPage(QStringLiteral("loading_error.png"), {159, 190}, m_texts->text(LangKey::now_error),
                  m_texts->text(LangKey::retry_load));
        break;
    case SuperListState::TIMEOUT:
        buildPage(QStringLiteral("loading_timeout.png"), {193, 148}, m_texts->text(LangKey::load_timeout),
                  m_texts->text(LangKey::retry_load));
        break;
    // Adds no child: only the background shows.
    case SuperListState::COMPLETED:
        break;
    }
}

void ListStateView::buildPage(const QString &picture, QSizeF pictureUnits, const QString &text, const QString &button)
{
    // A widget takes one layout only, so this must not run in a state that made its own; the
    // constructor calls it at most once. The stretches at both ends centre the group vertically.
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addStretch(1);

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("statePicture"));
    const QSize pictureSize(units(pictureUnits.width()), units(pictureUnits.height()));
    image->setFixedSize(pictureSize);
    // Scales to device pixels to stay sharp: a 158 by 144 box at ratio 2 gives up to 316 by 288
    // pixels, and setting the ratio below brings it back to the box's size on screen. Keeping the
    // aspect ratio may leave one side shorter, which the label's alignment centres. The ratio is
    // read once, at construction.
    QPixmap pixmap = QPixmap(m_texts->assetFile(AssetX::imagePath(picture)))
                         .scaled(pictureSize * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    image->setPixmap(pixmap);
    image->setAlignment(Qt::AlignCenter);
    layout->addWidget(image, 0, Qt::AlignHCenter);
    layout->addSpacing(units(20));

    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("stateText"));
    label->setFont(Font_Regular_400(Qt::white, 16).font);
    label->setStyleSheet(QStringLiteral("color: white;"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addSpacing(units(40));

    // The button is a child of this view, so the captured `this` is valid for as long as it can be
    // tapped. It is shown even without a retry function and then does nothing.
    auto *tap = new ImageTap([this] {
        if (m_retry)
            m_retry();
    }, new ButtonFace(button), this);
    tap->setObjectName(QStringLiteral("stateButton"));
    layout->addWidget(tap, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void ListStateView::paintEvent(QPaintEvent *)
{
    // The temporary painter ends with this statement, before the handler returns, as Qt requires.
    QPainter(this).fillRect(rect(), pageColor);
}
