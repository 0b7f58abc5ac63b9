/*
 * Draws one row of the set and reports the mouse through optional callbacks, without changing any
 * state itself. render() copies the flags for its index out of the state, puts the recorder's
 * widget into the key box or takes it out, and picks the hint. The paint code of the row and of
 * its key box reads those copied flags, so a change shows once render() has run.
 */
#include "hotkeywin/hotkey_row_view.h"

#include "core/i18n.h"
#include "hotkey/hot_key_recorder.h"
#include "hotkey/hotkey_parser.h"
#include "hotkeywin/hot_key_recorder_view.h"
#include "hotkeywin/hotkey_look.h"
#include "hotkeywin/hotkey_setting_bloc.h"
#include "hotkeywin/hotkey_setting_state.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/image_checkbox.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using HotkeyLook::px;

namespace {

// These three are design units, scaled by px() or sd() where they are used.
constexpr double rowHeight = 40;
constexpr double keyBoxHeight = 30;
constexpr double radius = 4;

QLabel *picture(const I18N &texts, LangImgKey key)
{
    auto *label = new QLabel;
    const int side = px(20);
    label->setFixedSize(side, side);
    label->setScaledContents(true);
    label->setPixmap(packagedPicture(texts.imgFile(key)));
    return label;
}

// The label lets the mouse through, so a press on the name, the keys or the hint reaches the row
// and counts as a tap on it.
QLabel *textLabel(const TextStyle &style)
{
    auto *label = new QLabel;
    label->setFont(style.font);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void setColour(QLabel *label, const QColor &colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

// The key box: a red rim in a conflict, an amber one while another program holds the
// combination; while its row is edited a dark face in the accent's gradient frame (no frame in a
// conflict, the rim shows instead).
class KeyBox : public QWidget {
public:
    bool selected = false;
    bool conflict = false;
    bool taken = false;

protected:
    // An edited box without a conflict returns early, so its gradient frame also replaces the
    // amber rim. Otherwise a conflict's red wins over amber, and a box with no flag set draws
    // nothing and shows the row behind it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so half a pixel inwards keeps a one-pixel rim inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = sd(radius);
        if (selected && !conflict) {
            QLinearGradient frame(box.topLeft(), box.topRight());
            frame.setColorAt(0, HotkeyLook::accentStart);
            frame.setColorAt(1, HotkeyLook::accentEnd);
            painter.setPen(Qt::NoPen);
            painter.setBrush(frame);
            painter.drawRoundedRect(box, r, r);
            // The frame is what the smaller dark box leaves uncovered, at least 1.5 pixels wide.
            // The inner corners are tightened by half of that: with sd(2) = 2 and sd(4) = 4 the
            // inner radius is 4 - 1 = 3.
            const qreal inset = std::max<qreal>(1.5, sd(2));
            painter.setBrush(HotkeyLook::keyFill);
            painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), r - inset / 2, r - inset / 2);
            return;
        }
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(HotkeyLook::keyFill);
            painter.drawRoundedRect(box, r, r);
        }
        if (conflict || taken) {
            painter.setPen(QPen(conflict ? HotkeyLook::conflict : HotkeyLook::taken, std::max<qreal>(1, sd(1.5))));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, r, r);
        }
    }
};

} // namespace

HotkeyRowView::HotkeyRowView(int index, const I18N &texts, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("hotkeyRow:%1").arg(index));
    setFixedHeight(px(rowHeight));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);

    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(px(16), 0, px(10), 0);
    line->setSpacing(px(10));

    auto *left = new QWidget;
    auto *leftLine = new QHBoxLayout(left);
    leftLine->setContentsMargins(0, 0, 0, 0);
    leftLine->setSpacing(px(30));
    // The value the switch reports is ignored. The callback asks for a toggle, and the next
    // render() sets the switch from the record.
    m_switch = new ImageCheckbox(picture(texts, LangImgKey::ic_hotkey_checked), picture(texts, LangImgKey::ic_hotkey_unchecked),
                                 false, [this](bool) {
                                     if (m_actions.toggle)
                                         m_actions.toggle();
                                 });
    m_switch->setObjectName(QStringLiteral("switch"));
    leftLine->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_name = textLabel(Font_Semibold_600(16));
    setColour(m_name, Qt::white);
    leftLine->addWidget(m_name, 1, Qt::AlignVCenter);
    // The stretches 9, 8 and 7 share the width between name, key box and hint: 240 free pixels
    // become 90, 80 and 70, as long as the contents fit.
    line->addWidget(left, 9);

    auto *box = new KeyBox;
    m_keyBox = box;
    m_keyBox->setObjectName(QStringLiteral("keyBox"));
    m_keyBox->setFixedHeight(px(keyBoxHeight));
    auto *boxLine = new QHBoxLayout(m_keyBox);
    boxLine->setContentsMargins(px(6), 0, px(6), 0);
    m_keyText = textLabel(Font_Semibold_600(16));
    m_keyText->setAlignment(Qt::AlignCenter);
    boxLine->addWidget(m_keyText);
    line->addWidget(m_keyBox, 8, Qt::AlignVCenter);

    m_hint = textLabel(Font_Regular_400(HotkeyLook::dimText, 15));
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(m_hint, 7);
}

void HotkeyRowView::render(const HotkeySettingState &state, const std::shared_ptr<HotKeyRecorder> &recorder)
{
    // A row beyond the end of the set keeps its last look.
    if (m_index < 0 || m_index >= state.hotkeyData.list.size())
        return;
    const HotkeyItemEntity &record = state.hotkeyData.list[m_index];
    m_selected = m_index == state.selectedIndex;
    m_hovered = m_index == state.hoverIndex;
    m_conflict = state.conflictIndexes.contains(m_index);
    m_taken = state.takenIndexes.contains(m_index);

    m_switch->setValue(record.enable);
    m_name->setText(record.name);

    // The cast holds because the constructor puts a KeyBox, and nothing else, into m_keyBox.
    auto *box = static_cast<KeyBox *>(m_keyBox);
    box->selected = m_selected;
    box->conflict = m_conflict;
    box->taken = m_taken;
    const bool recording = m_selected && recorder;
    // The widget is replaced only for a different recorder. Making it anew at each render would
    // take the keyboard focus away in the middle of a recording.
    if (recording && (!m_recorderView || m_recorderView->recorder() != recorder)) {
        // m_recorderView is a QPointer: it turns null when its widget is deleted, and deleting
        // null the first time does nothing.
        delete m_recorderView;
        m_recorderView = new HotKeyRecorderView(recorder);
        // The layout makes the key box its parent; once shown, the view takes the keyboard focus
        // by itself.
        m_keyBox->layout()->addWidget(m_recorderView);
    } else if (!recording && m_recorderView) {
        delete m_recorderView;
    }
    m_keyText->setVisible(!recording);
    // The label is kept up to date while hidden, so it is right as soon as the editing ends.
    m_keyText->setText(HotkeyParser::hotkeyToText1(record));
    setColour(m_keyText, record.enable ? QColor(Qt::white) : HotkeyLook::dimText);
    if (m_recorderView)
        m_recorderView->update();
    box->update();

    QString hint;
    QColor hintColour = HotkeyLook::dimText;
    // The first match wins: a conflict on the edited row, then a combination held elsewhere, then
    // the two hints for the pointer. An edited, hovered row that is taken and has recorded nothing
    // yet thus shows the taken warning, not the request for keys. A row with an empty key label
    // gets none of the pointer's hints.
    const bool pointed = m_hovered && !record.keycodeLabel.isEmpty();
    if (pointed && m_selected && m_conflict) {
        hint = QStringLiteral("该快捷键已存在");
        hintColour = HotkeyLook::conflict;
    } else if (m_taken) {
        // Shown without the pointer too: the user learns it as the window opens.
        hint = QString::fromUtf16(HotkeySettingBloc::takenText);
        hintColour = HotkeyLook::taken;
    } else if (pointed && !m_selected) {
        hint = QString::fromUtf16(HotkeyParser::emptyText);
    } else if (pointed && !state.recorded) {
        // Asks for keys until the row took a combination.
        hint = QString::fromUtf16(HotkeyParser::waitingText);
    }
    m_hint->setText(hint);
    setColour(m_hint, hintColour);
    update();
}

// During a recording the hidden label still holds the record's combination, so the recorder's text
// is asked for instead.
QString HotkeyRowView::keyText() const
{
    return m_recorderView ? m_recorderView->text() : m_keyText->text();
}

HotKeyRecorderView *HotkeyRowView::recorderView() const
{
    return m_recorderView;
}

QString HotkeyRowView::hintText() const
{
    return m_hint->text();
}

void HotkeyRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // The selected row is a translucent rounded face with no divider, hence the early return.
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(HotkeyLook::rowSelected);
        painter.drawRoundedRect(area, sd(radius), sd(radius));
        return;
    }
    painter.fillRect(area, m_hovered ? HotkeyLook::rowHovered : HotkeyLook::row);
    // The divider is the bottom pixel line: in a row 40 pixels high it lies at y = 39.
    painter.fillRect(QRectF(area.left(), area.height() - 1, area.width(), 1), HotkeyLook::divider);
}

void HotkeyRowView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_actions.hover)
        m_actions.hover(true);
}

void HotkeyRowView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_actions.hover)
        m_actions.hover(false);
}

// Any other button pressed while the left one is held clears m_pressed, which calls the tap off.
void HotkeyRowView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A tap is a left press and a left release, both on this row; dragging off before letting go
// cancels it. The flag is cleared before the callback runs, whatever the outcome.
void HotkeyRowView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (tapped && m_actions.tap)
        m_actions.tap();
}

#include "moc_hotkey_row_view.cpp"
