/*
 * Draws the prompt field with its tabs and icons, and keeps the field and a shared text controller
 * equal in both directions. Typing goes from the field to the controller and then to the `typed`
 * callback; a text set on the controller goes into the field without being reported as typed. Each
 * direction stops when both sides already hold the same text, which is what ends the loop between
 * the two signals. The children are placed by hand in place(), since the icons lie over or beside
 * the field.
 */
#include "expand/extend_prompt_box.h"

#include "core/i18n.h"
#include "core/lang_img_key.h"
#include "core/text_controller.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/icon_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

using DesignPixels::d;

TextStyle tabText(bool active)
{
    return Font_Regular_400(active ? QColor(Qt::white) : QColor(0x99, 0x99, 0x99), 12);
}

// A prompt tab: its text on the field's colour when active (so it joins the field), darker else.
// It is 41 units wide, or as wide as a longer text needs (English "Positive", "Negative").
class PromptTab : public QWidget {
public:
    PromptTab(QString text, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
    }
    void setText(const QString &text)
    {
        m_text = text;
        // Measured with the active style, but both styles differ only in colour, so the width
        // holds for either. At one pixel per unit a 24 pixel text needs 24 + 12 = 36 and gets the
        // minimum of 41, while a 45 pixel text gets 57. A new width shifts the negative tab, so
        // place() has to run after a text change.
        const int textWidth = QFontMetrics(tabText(true).font).horizontalAdvance(m_text);
        setFixedSize(std::max(d(41), textWidth + 2 * d(ExtendPromptBox::tabPadding)), d(23));
        update();
    }
    void setActive(bool active)
    {
        if (m_active == active)
            return;
        m_active = active;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_active ? ExtendPromptBox::fieldColour : ExtendPromptBox::tabColour));
        // The shape reaches 4 units below the widget, where it is clipped. Only the top corners
        // look round, and the straight bottom edge meets the field.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, sd(4)), sd(4), sd(4));
        const TextStyle style = tabText(m_active);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the tab is no tap, so the user can still drag off it to cancel.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    QString m_text;
    std::function<void()> m_onTap;
    bool m_active = false;
};

QWidget *iconTap(const QString &file, QSize pictureSize, QSize tapSize, std::function<void()> action, QWidget *parent)
{
    auto *icon = new PictureIcon(packagedPicture(file), pictureSize);
    auto *tap = new IconTap(std::move(action), icon, parent);
    tap->setFixedSize(tapSize);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

} // namespace

ExtendPromptBox::ExtendPromptBox(std::shared_ptr<I18N> texts, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("extendPromptBox"));
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("promptField"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFont(Font_Regular_400(Qt::white, 14).font);
    // The mask drops the alpha byte, as the style sheet's colour takes six hex digits: 0xFF3A3A3A
    // becomes 3a3a3a. The zero padding keeps six digits for a colour with a small red part too.
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #%1; color: white; border-radius: %2px;"
                                          " padding: %3px %4px %3px %4px; }")
                               .arg(fieldColour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                               .arg(d(6))
                               .arg(d(6))
                               .arg(d(8)));
    connect(m_field, &QPlainTextEdit::textChanged, this, &ExtendPromptBox::fieldEdited);
    m_positive = new PromptTab(QString(), [this] {
        if (m_actions.selectTab)
            m_actions.selectTab(false);
    }, this);
    m_positive->setObjectName(QStringLiteral("positiveTab"));
    m_negative = new PromptTab(QString(), [this] {
        if (m_actions.selectTab)
            m_actions.selectTab(true);
    }, this);
    m_negative->setObjectName(QStringLiteral("negativeTab"));
    const QString deleteIcon = m_texts ? m_texts->imgFile(LangImgKey::ic_delete) : QString();
    m_clear = iconTap(deleteIcon, QSize(d(20), d(20)), QSize(d(24), d(24)), [this] {
        if (m_actions.clear)
            m_actions.clear();
    }, this);
    m_clear->setObjectName(QStringLiteral("clearPrompt"));
    const QString wordsIcon = m_texts ? m_texts->imgFile(LangImgKey::ic_prompt_tab_more_point2) : QString();
    m_words = iconTap(wordsIcon, QSize(d(15), d(14)), QSize(d(30), d(20)), [this] {
        if (m_actions.openPromptWords)
            m_actions.openPromptWords();
    }, this);
    m_words->setObjectName(QStringLiteral("promptWordsIcon"));
    // The field starts empty, so there is nothing to clear yet. retranslate() comes last because
    // it gives the tabs their texts and then places the children, all of which must exist.
    m_clear->hide();
    retranslate();
}

void ExtendPromptBox::retranslate()
{
    auto text = [this](LangKey key) { return m_texts ? m_texts->text(key) : QString(); };
    m_field->setPlaceholderText(text(LangKey::prompt_tip));
    // The members are plain QWidget pointers because PromptTab is known only in this source file.
    // The casts hold as long as the constructor puts nothing but a PromptTab into them.
    static_cast<PromptTab *>(m_positive)->setText(text(LangKey::positive));
    static_cast<PromptTab *>(m_negative)->setText(text(LangKey::negative));
    place();
}

void ExtendPromptBox::show(const std::shared_ptr<TextController> &controller, bool negative, bool editable)
{
    // State clones share one controller, so repeated calls normally skip this block. For a
    // different controller the old connection is cut first, or its later changes would still
    // overwrite the field.
    if (controller != m_controller) {
        if (m_controller)
            disconnect(m_controller.get(), nullptr, this, nullptr);
        m_controller = controller;
        if (m_controller) {
            connect(m_controller.get(), &TextController::changed, this, &ExtendPromptBox::controllerChanged);
            // Connecting reports only later changes, so the text already there is copied once by
            // hand.
            controllerChanged(m_controller->text());
        }
    }
    m_isNegative = negative;
    static_cast<PromptTab *>(m_positive)->setActive(!negative);
    static_cast<PromptTab *>(m_negative)->setActive(negative);
    m_field->setReadOnly(!editable);
    m_field->setEnabled(editable);
    m_clear->setVisible(!m_field->toPlainText().isEmpty());
}

void ExtendPromptBox::fieldEdited()
{
    const QString text = m_field->toPlainText();
    m_clear->setVisible(!text.isEmpty());
    // Text set from the controller is already the panel's; only the user's edits go on.
    if (!m_controller || m_controller->text() == text)
        return;
    // The controller is updated before `typed` runs, so the panel's logic finds it current. Its
    // change signal comes back to controllerChanged(), which stops because the field already holds
    // this text.
    m_controller->setText(text);
    if (m_actions.typed)
        m_actions.typed(text);
}

void ExtendPromptBox::controllerChanged(const QString &text)
{
    // Without this check each typed character would be written back into the field, and
    // setPlainText() would throw away the undo history and the cursor's position.
    if (m_field->toPlainText() == text)
        return;
    m_field->setPlainText(text);
    // setPlainText() leaves the cursor at the start; moving it lets the user go on typing after
    // the text.
    m_field->moveCursor(QTextCursor::End);
}

void ExtendPromptBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ExtendPromptBox::place()
{
    const int tabs = d(23);
    m_positive->move(0, 0);
    m_negative->move(m_positive->width(), 0);
    // The field takes what is left below the 23 unit tab row. In a box lower than that row the
    // difference is negative, so it is held at 0.
    m_field->setGeometry(0, tabs, width(), std::max(0, height() - tabs));
    m_words->move(width() - m_words->width(), (tabs - m_words->height()) / 2);
    m_clear->move(width() - m_clear->width() - d(6), height() - m_clear->height() - d(6));
    // The clear icon lies over the field's bottom right corner and is its sibling, so it must be
    // on top to be seen and tapped.
    m_clear->raise();
}

#include "moc_extend_prompt_box.cpp"
