/*
 * Lets the user pick one of the offered languages and applies it when confirmed. A tap on a row
 * changes m_selected and redraws the ticks, while the program's language stays as it is until
 * confirm(). That method starts a task which loads the language, then closes the dialog and passes
 * the change on to the tool windows. The widget paints its own rounded background and header strip
 * instead of building on DialogBox, from which it borrows the label, colour and corner radius.
 */
#include "ui/dialogs/switch_lang_dialog.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "fleet/language_switch.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/rounded_panel.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/uix.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

const QColor titleBarColour = QColor::fromRgba(0xFF424242);
const QColor rowColour = QColor::fromRgba(0xFF464646);
// These sizes are in design units and go through d() where they are used.
constexpr double headerHeight = 20;
constexpr double rowWidth = 300;
constexpr double rowHeight = 44;
constexpr double rowGap = 10;
constexpr double tickSize = 16;

// The rows appear in this order, each entry pairing a language with the key of its label. A
// further entry takes 44 + 10 = 54 design units out of the dialog's fixed height.
const std::pair<Lang, LangKey> offered[] = {{Lang::zh_CN, LangKey::lang_zh_cn}, {Lang::en_US, LangKey::lang_en_us}};

using DesignPixels::d;

// The header strip takes presses, so a press there neither reaches the mask nor does anything. The
// dialog paints its colour, inside the rounded outline.
class HeaderBar : public QWidget {
protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
};

} // namespace

SwitchLangDialog::SwitchLangDialog(Lang lang, std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix, QWidget *parent)
    : QWidget(parent)
    , m_selected(lang)
    , m_texts(std::move(texts))
    , m_uix(std::move(uix))
{
    // Leaves the corners outside the rounded outline see-through, as paintEvent() does not fill
    // them.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(d(designWidth), d(designHeight));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new HeaderBar;
    header->setFixedHeight(d(headerHeight));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, d(6), 0);
    headerRow->addStretch();
    const QSize closeSize(d(12), d(12));
    // The close tap holds the UIX weakly: if it is gone by the time of the press, nothing happens.
    std::weak_ptr<UIX> closer = m_uix;
    m_close = new IconTap(
        [closer] {
            if (const auto uix = closer.lock())
                ErrorGuard::spawn("switch language: close", [uix]() { return uix->closeDialog(); });
        },
        new PictureIcon(packagedPicture(m_texts->imgFile(LangImgKey::ic_close)), closeSize));
    // The tap area is the full 20 units of the header's height, larger than the 12 unit icon
    // inside it.
    m_close->setFixedSize(d(headerHeight), d(headerHeight));
    m_close->setCursor(Qt::PointingHandCursor);
    headerRow->addWidget(m_close);
    column->addWidget(header);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(d(14), d(16), d(14), d(20));
    body->setSpacing(0);
    body->addWidget(DialogBox::label(m_texts->text(LangKey::switch_lang), Font_Semibold_600(20), false));
    body->addSpacing(d(18));
    for (const auto &[rowLang, label] : offered) {
        auto *panel = new RoundedPanel(rowColour, sd(8));
        panel->setFixedSize(d(rowWidth), d(rowHeight));
        auto *line = new QHBoxLayout(panel);
        line->setContentsMargins(d(14), 0, d(14), 0);
        line->setSpacing(d(10));
        auto *tick = new QLabel;
        tick->setFixedSize(d(tickSize), d(tickSize));
        line->addWidget(tick);
        QLabel *name = DialogBox::label(m_texts->text(label), Font_Regular_400(Qt::white, 16), false);
        name->setWordWrap(false);
        line->addWidget(name, 1);
        // A plain copy for the tap to capture by value, as lambdas cannot capture a structured
        // binding before C++20.
        const Lang choice = rowLang;
        auto *tap = new CommonTap([this, choice] { choose(choice); }, panel);
        tap->setCursor(Qt::PointingHandCursor);
        body->addWidget(tap, 0, Qt::AlignHCenter);
        body->addSpacing(d(rowGap));
        // Kept so that showTicks() can find the tick label and row() the tap. The label has no
        // picture until showTicks() runs after the loop.
        m_rows.append(Row{rowLang, tap, tick});
    }
    body->addStretch();
    m_confirm = ButtonWidgets::CommonButton(m_texts->text(LangKey::confirm),
                                            {ButtonWidgets::activeStart, ButtonWidgets::activeEnd}, {}, 44,
                                            [this] { confirm(); }, Font_Semibold_600(20), 133);
    body->addWidget(m_confirm, 0, Qt::AlignHCenter);
    column->addLayout(body, 1);
    showTicks();
}

DialogOverlay *SwitchLangDialog::open(std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix)
{
    // Read before texts is moved from: in the same call as the move, the pointer might already be
    // empty. The reference to the UIX is taken early for the same reason.
    const Lang current = texts->currentLang();
    UIX &shown = *uix;
    return shown.showDialog(new SwitchLangDialog(current, std::move(texts), std::move(uix)));
}

QWidget *SwitchLangDialog::row(Lang lang) const
{
    for (const Row &row : m_rows) {
        if (row.lang == lang)
            return row.tap;
    }
    // A language that is not offered has no row, so callers must expect null.
    return nullptr;
}

void SwitchLangDialog::choose(Lang lang)
{
    m_selected = lang;
    showTicks();
}

// Redraws all rows, so the previous choice loses its tick as the new one gains it. If the selected
// language is not among the offered ones, no row is ticked, and confirming applies that language
// again.
void SwitchLangDialog::showTicks()
{
    const QSize size(d(tickSize), d(tickSize));
    for (const Row &row : m_rows) {
        const LangImgKey key = row.lang == m_selected ? LangImgKey::ic_agree_1 : LangImgKey::ic_noagree_1;
        // The picture is requested for the screen's pixel ratio, so it is made for the pixels the
        // label really covers.
        row.tick->setPixmap(packagedPicture(m_texts->imgFile(key), size, devicePixelRatioF()));
    }
}

void SwitchLangDialog::confirm()
{
    // One switch per dialog: a second tap while the tables load would load and send them again.
    if (m_confirmed)
        return;
    // Set before the task starts, so a tap that comes while it is suspended already finds it true.
    m_confirmed = true;
    // The dialog goes while the tables load; what follows holds only the services.
    ErrorGuard::spawn("switch language", [texts = m_texts, uix = m_uix, lang = m_selected]() -> QCoro::Task<> {
        co_await texts->setLang(lang);
        // Both follow the completed setLang(). They are spawned separately, so telling the tool
        // windows does not wait for the dialog to close.
        ErrorGuard::spawn("switch language: close", [uix]() { return uix->closeDialog(); });
        ErrorGuard::spawn("change_lang", [lang]() { return tellToolWindowsLanguage(lang); });
    });
}

void SwitchLangDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    const double radius = sd(DialogBox::designCornerRadius);
    outline.addRoundedRect(QRectF(rect()), radius, radius);
    // The clip must come before the fills: it rounds the background and also the top corners of
    // the header strip, which is a plain rectangle painted over it.
    painter.setClipPath(outline);
    painter.fillRect(rect(), DialogBox::background);
    painter.fillRect(QRect(0, 0, width(), d(headerHeight)), titleBarColour);
}

#include "moc_switch_lang_dialog.cpp"
