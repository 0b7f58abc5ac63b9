/*
 * Shows an invitation text in a read-only box sized to its content, and copies it on request. The
 * text is built afresh from the invitation code source each time it is shown or copied, so it
 * follows a code that changes. refresh() fills the box and fits the field around it; it runs at
 * the end of the constructor and again whenever the dialog is shown. The copy button and a double
 * click on the box both end in copy(), which fills the clipboard, reports the code and shows a
 * toast.
 */
#include "ui/dialogs/share_dialog.h"

#include "core/constants.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/image_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/uix.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

constexpr int maxLines = 5;

// A picture with a line of text centred on it.
class PictureFace : public QWidget {
public:
    PictureFace(const QPixmap &picture, QString text, const TextStyle &style)
        : m_picture(picture)
        , m_text(std::move(text))
        , m_style(style)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the widget's whole area, so the size set by the owner
        // decides its proportions.
        painter.drawPixmap(QRectF(rect()), m_picture, QRectF(m_picture.rect()));
        painter.setFont(m_style.font);
        painter.setPen(m_style.color);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QPixmap m_picture;
    QString m_text;
    TextStyle m_style;
};

// The text box's field: a shade darker than the dialog, rounded.
class RoundedField : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0xFF464646));
        painter.drawRoundedRect(QRectF(rect()), sd(6), sd(6));
    }
};

} // namespace

ShareDialog::ShareDialog(std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix, Sources sources, QWidget *parent)
    : DialogBox(parent)
    , m_texts(std::move(texts))
    , m_uix(std::move(uix))
    , m_sources(std::move(sources))
{
    QVBoxLayout *layout = column();
    layout->setContentsMargins(d(11), d(12), d(11), d(24));

    // The tap locks the UIX when pressed and does nothing if it is gone.
    std::weak_ptr<UIX> closer = m_uix;
    m_close = new CommonTap(
        [closer] {
            if (const auto uix = closer.lock())
                ErrorGuard::spawn("share: close", [uix]() { return uix->closeDialog(); });
        },
        new PictureIcon(packagedPicture(m_texts->imgFile(LangImgKey::ic_close)), QSize(d(15), d(15))));
    m_close->setFixedSize(d(15), d(15));
    m_close->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_close, 0, Qt::AlignRight);

    auto *logo = new PictureIcon(packagedPicture(m_texts->imgFile(LangImgKey::logo_name)), QSize(d(82), d(96)));
    logo->setFixedSize(d(82), d(96));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(d(12));
    layout->addWidget(label(m_texts->text(LangKey::invite_to_experience), Font_Medium_500(Qt::white, 20), true));
    layout->addSpacing(d(8));
    QLabel *context = label(m_texts->text(LangKey::invite_to_experience_context), Font_Semibold_600(16), true);
    context->setFixedWidth(d(260));
    layout->addWidget(context, 0, Qt::AlignHCenter);
    layout->addSpacing(d(14));

    // The field is as tall as the invitation needs (refresh()), centred in it: the link at its end
    // is what the dialog is for, and two lines never reach it.
    m_field = new RoundedField;
    m_field->setFixedWidth(d(278));
    auto *fieldColumn = new QVBoxLayout(m_field);
    fieldColumn->setContentsMargins(d(8), 0, d(8), 0);
    m_box = new QPlainTextEdit;
    m_box->setFrameShape(QFrame::NoFrame);
    m_box->setFont(Font_Regular_400(Qt::white, 14).font);
    // With neither frame nor document margin, refresh() can derive the height from the text lines
    // alone.
    m_box->document()->setDocumentMargin(0);
    // The field's width less its two side margins: 278 - 2 * 8 = 262 design units. refresh()
    // breaks its lines by this width, so it must be fixed before the first call.
    m_box->setFixedWidth(d(278) - 2 * d(8));
    // Selectable, never editable: typing, pasting and deleting leave the invitation as it is.
    m_box->setReadOnly(true);
    // Comes after setReadOnly(), which sets these flags itself and would drop the selection by
    // keyboard.
    m_box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setContextMenuPolicy(Qt::NoContextMenu);
    m_box->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: white;"
                                        " selection-background-color: #5A87FE; }"));
    m_box->viewport()->setCursor(Qt::OpenHandCursor);
    // In a scroll area the mouse events go to the viewport, so a filter on the box itself would
    // miss the double click.
    m_box->viewport()->installEventFilter(this);
    fieldColumn->addWidget(m_box, 0, Qt::AlignVCenter);
    layout->addWidget(m_field, 0, Qt::AlignHCenter);
    layout->addSpacing(d(14));

    auto *face = new PictureFace(packagedPicture(m_texts->imgFile(LangImgKey::bg_share_btn)),
                                 m_texts->text(LangKey::copy_invitation), Font_Regular_400(Qt::white, 16));
    face->setFixedSize(d(187), d(44));
    m_copy = new ImageTap([this] { copy(); }, face);
    m_copy->setFixedSize(d(187), d(44));
    m_copy->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_copy, 0, Qt::AlignHCenter);
    refresh();
}

DialogOverlay *ShareDialog::open(std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix, Sources sources)
{
    // Taken before uix is moved into the dialog. The reference stays valid because the dialog then
    // holds the shared pointer.
    UIX &shown = *uix;
    return shown.showDialog(new ShareDialog(std::move(texts), std::move(uix), std::move(sources)), true,
                            QColor::fromRgba(0x60000000));
}

QString ShareDialog::code() const
{
    // Without a source the code is empty, and the invitation is still built.
    return m_sources.invitationCode ? m_sources.invitationCode() : QString();
}

QString ShareDialog::invitationText() const
{
    // Read once and used twice, so the description and the end of the text carry the same code.
    const QString code = this->code();
    return m_texts->textFormat(LangKey::invitation_desc, code) + Constants::invitation() + code;
}

// Repeats the box's line breaking in a separate QTextLayout to count the lines, then sets the
// heights from that count.
void ShareDialog::refresh()
{
    const QString text = invitationText();
    m_box->setPlainText(text);
    // Lines broken as the box breaks them: at blanks, and anywhere inside the link.
    QTextLayout lines(text, m_box->font());
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines.setTextOption(wrapping);
    lines.beginLayout();
    int count = 0;
    // createLine() gives an invalid line once the text is used up, which ends the loop. A line
    // needs its width before the next is created, as the next one starts where it stops.
    for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
        line.setLineWidth(m_box->width() - m_box->cursorWidth());
        ++count;
    }
    lines.endLayout();
    // Beyond a few lines (a very long address) the box scrolls rather than grow out of the window.
    const int shown = std::clamp(count, 2, maxLines);
    // With a line spacing of 20 pixels, three lines make 3 * 20 + 2 = 62.
    const int height = shown * QFontMetrics(m_box->font()).lineSpacing() + 2;
    m_box->setFixedHeight(height);
    // At least 60 design units high, else the box plus 10 above and below. At one pixel per unit,
    // a box of 36 gives max(60, 56) = 60, and one of 62 gives max(60, 82) = 82.
    m_field->setFixedHeight(std::max(d(60), height + 2 * d(10)));
}

void ShareDialog::copy()
{
    const QString code = this->code();
    QGuiApplication::clipboard()->setText(invitationText());
    // Reporting is optional; the toast appears with or without it.
    if (m_sources.reportCopy)
        m_sources.reportCopy(code);
    m_uix->showToast(m_texts->text(LangKey::copy_succ));
}

void ShareDialog::showEvent(QShowEvent *event)
{
    DialogBox::showEvent(event);
    // The code may have changed since the constructor filled the box.
    refresh();
}

bool ShareDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        copy();
        // Consumed here, since the box would otherwise answer a double click by selecting a word.
        return true;
    }
    return DialogBox::eventFilter(watched, event);
}

#include "moc_share_dialog.cpp"
