/*
 * Builds the editing column and ties it to the bloc in both directions. User actions leave as
 * events: side, clear, copy, use, and the chips' remove and translate. Typed text goes into the
 * shared edit controller and then out as an event. Text written by the logic comes back through
 * the controller's changed signal, while the active tab, the counter and the chips follow
 * render(). Two guards keep these paths from feeding each other: a comparison with the box's text
 * and the m_writing flag.
 */
#include "prompts/prompt_edit_area.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "prompts/prompt_chip_list.h"
#include "prompts/prompt_look.h"
#include "prompts/prompt_pill.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "ui/controls/icon_tap.h"
#include "ui/pictures/picture_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

using PromptLook::px;

constexpr double tabHeight = 33;
constexpr double tabWidth = 96;

// A tab of the side switch: the edit box's own colour while its side is edited, else the page's
// colour with a thin frame; rounded at the top.
class SideTab : public QWidget {
public:
    // onTap must be set, since a release calls it unchecked.
    SideTab(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setFixedSize(px(tabWidth), px(tabHeight));
        setCursor(Qt::PointingHandCursor);
    }
    void setText(const QString &text)
    {
        m_text = text;
        // The text is painted by hand, so assistive tools can read it only from here.
        setAccessibleName(text);
        update();
    }
    void setActive(bool active)
    {
        // render() sets this on every state, so an unchanged value must not cost a repaint.
        if (active == m_active)
            return;
        m_active = active;
        update();
    }
    bool isActive() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on the left, top and right, the 1 pixel frame line falls on whole
        // pixels; the bottom runs to the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, 0);
        const double r = sd(6);
        QPainterPath path;
        // The path runs from the bottom left over the top to the bottom right and stays open.
        // Filling closes it by itself, but the frame line gets no bottom edge, so the tab stays
        // open towards the edit box.
        path.moveTo(box.bottomLeft());
        path.lineTo(box.left(), box.top() + r);
        path.quadTo(box.topLeft(), QPointF(box.left() + r, box.top()));
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
        path.lineTo(box.bottomRight());
        painter.fillPath(path, m_active ? PromptLook::dark : PromptLook::page);
        if (!m_active) {
            painter.setPen(QPen(PromptLook::frame, 1));
            painter.drawPath(path);
        }
        painter.setPen(m_active ? Qt::white : PromptLook::dimText);
        painter.setFont(PromptLook::font(15));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QString m_text;
    bool m_active = false;
};

// The dark rounded box the edit box sits in.
class EditFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF box(rect());
        const double r = sd(8);
        // The top left corner meets the side switch: square there.
        path.moveTo(box.topLeft());
        path.lineTo(box.right() - r, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
        path.lineTo(box.right(), box.bottom() - r);
        path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
        path.lineTo(box.left() + r, box.bottom());
        path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
        path.closeSubpath();
        painter.fillPath(path, PromptLook::dark);
    }
};

} // namespace

// The bloc is held by reference and called from the tabs, buttons and chips, so it must outlive
// this widget. The children are all built before the signals are connected and the first text is
// shown, because those steps use them.
PromptEditArea::PromptEditArea(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(16));

    auto *editArea = new QWidget;
    auto *editColumn = new QVBoxLayout(editArea);
    editColumn->setContentsMargins(0, 0, 0, 0);
    editColumn->setSpacing(0);
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(px(4));
    // A tap does not switch the tab itself. It only sends the side, false for positive and true
    // for negative, and render() marks the tab once the state says so.
    auto *positive = new SideTab([this] { m_bloc.add(PromptSideEvent{false}); });
    auto *negative = new SideTab([this] { m_bloc.add(PromptSideEvent{true}); });
    positive->setObjectName(QStringLiteral("positiveTab"));
    negative->setObjectName(QStringLiteral("negativeTab"));
    m_positive = positive;
    m_negative = negative;
    tabs->addWidget(positive);
    tabs->addWidget(negative);
    tabs->addStretch(1);
    editColumn->addLayout(tabs);

    auto *frame = new EditFrame;
    auto *inside = new QVBoxLayout(frame);
    inside->setContentsMargins(px(12), px(10), px(12), px(8));
    inside->setSpacing(px(4));
    m_edit = new QPlainTextEdit;
    m_edit->setObjectName(QStringLiteral("promptEdit"));
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(PromptLook::font(15));
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: white; "
                                         "selection-background-color: #3AB0FA; }"));
    QPalette hint = m_edit->palette();
    hint.setColor(QPalette::PlaceholderText, PromptLook::hint);
    m_edit->setPalette(hint);
    inside->addWidget(m_edit, 1);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(px(6));
    footer->addStretch(1);
    m_counter = new QLabel;
    m_counter->setObjectName(QStringLiteral("promptCounter"));
    m_counter->setFont(PromptLook::font(13));
    QPalette dim = m_counter->palette();
    dim.setColor(QPalette::WindowText, PromptLook::dimText);
    m_counter->setPalette(dim);
    footer->addWidget(m_counter);
    // Without texts the mark has an empty picture but still clears on a tap.
    m_clear = new IconTap([this] { m_bloc.add(PromptClearEvent{}); },
                          new PictureIcon(m_texts ? PromptLook::picture(*m_texts, LangImgKey::ic_prompt_delete, {21, 21}) : QPixmap(),
                                          QSize(px(21), px(21))));
    m_clear->setObjectName(QStringLiteral("promptClear"));
    footer->addWidget(m_clear);
    inside->addLayout(footer);
    editColumn->addWidget(frame, 1);
    // The stretch of 1 here stands against 2 for the chips: if 600 pixels remain beside the button
    // bar and the spacing, the edit area gets 200 and the chips 400, as far as their minimum sizes
    // allow.
    column->addWidget(editArea, 1);

    PromptWordChip::Actions actions;
    // The actions are handed on to the chips, so they hold the bloc directly and do not depend on
    // this widget.
    PromptWordEditBloc *target = &m_bloc;
    actions.remove = [target](int index) { target->add(PromptEditWordDel{index}); };
    actions.translate = [target](const QString &key) { target->add(PromptTranslateEvent{key}); };
    m_chips = new PromptChipList(m_texts, actions);
    m_chips->setObjectName(QStringLiteral("promptChips"));
    column->addWidget(m_chips, 2);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(px(14));
    buttons->addStretch(1);
    m_copy = new PromptPill(QString(), {146, 43}, PromptPill::Look::framed, [this] { m_bloc.add(PromptCopyEvent{}); });
    m_copy->setObjectName(QStringLiteral("copyPrompt"));
    m_use = new PromptPill(QString(), {208, 40}, PromptPill::Look::accent, [this] { m_bloc.add(PromptUseEvent{}); });
    m_use->setObjectName(QStringLiteral("usePrompt"));
    buttons->addWidget(m_copy);
    buttons->addWidget(m_use);
    buttons->addStretch(1);
    auto *bar = new QWidget;
    bar->setFixedHeight(px(90));
    bar->setLayout(buttons);
    column->addWidget(bar);

    // The edit controller is the window's one for its whole life; the logic writes it.
    connect(m_bloc.state().promptEditCtrl.get(), &TextController::changed, this, &PromptEditArea::showEditText);
    connect(m_edit, &QPlainTextEdit::textChanged, this, &PromptEditArea::typed);
    // Text already in the controller raises no change signal, so the first showing is done by
    // hand.
    showEditText(m_bloc.state().promptEditCtrl->text());
    retranslate();
}

void PromptEditArea::retranslate()
{
    // Without texts the labels stay empty. The casts below hold because the constructor makes both
    // tabs as SideTab.
    if (!m_texts)
        return;
    static_cast<SideTab *>(m_positive)->setText(m_texts->text(LangKey::positive));
    static_cast<SideTab *>(m_negative)->setText(m_texts->text(LangKey::negative));
    m_edit->setPlaceholderText(m_texts->text(LangKey::prompt_edit_tip));
    m_copy->setText(m_texts->text(LangKey::copy_1));
    m_use->setText(m_texts->text(LangKey::use_prompt_word));
}

void PromptEditArea::showEditText(const QString &text)
{
    // This also ends the round trip of typing: typed() writes the controller, its change signal
    // comes back here, and the equal text leaves the box and the cursor alone.
    if (m_edit->toPlainText() == text)
        return;
    // setPlainText() emits textChanged before it returns. Without the flag, typed() would take the
    // logic's own text for user input and send it back as an edit.
    m_writing = true;
    m_edit->setPlainText(text);
    // setPlainText() puts the cursor at the start; typing should go on at the end.
    m_edit->moveCursor(QTextCursor::End);
    m_writing = false;
}

void PromptEditArea::typed()
{
    if (m_writing)
        return;
    QString text = m_edit->toPlainText();
    // The box takes no more than the limit: what goes beyond is cut off as it is typed.
    if (text.size() > PromptWordEditState::maxWordNum) {
        text = PromptWordEditState::cutToLimit(text);
        // The box is corrected before the controller is written, so both hold the cut text when
        // the controller signals its change. The cursor moves to the end, even if the excess was
        // typed in the middle.
        showEditText(text);
    }
    // The controller is written before the event goes out, so a handler that reads it finds the
    // new text.
    m_bloc.state().promptEditCtrl->setText(text);
    m_bloc.add(PromptEditWordFresh{text});
}

// The edit box is left out on purpose: its text comes only through the controller, so a redraw
// cannot disturb the cursor.
void PromptEditArea::render(const PromptWordEditState &state)
{
    static_cast<SideTab *>(m_positive)->setActive(!state.isNegative);
    static_cast<SideTab *>(m_negative)->setActive(state.isNegative);
    // size() counts UTF-16 units, as the limit check in typed() does, so an emoji outside the
    // basic plane counts as 2.
    const QString count = QStringLiteral("%1/%2 |").arg(state.currentText().size()).arg(PromptWordEditState::maxWordNum);
    if (m_counter->text() != count)
        m_counter->setText(count);
    m_chips->showWords(state.currentWords());
}

#include "moc_prompt_edit_area.cpp"
