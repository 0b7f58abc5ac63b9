/*
 * Lays out the window once in the constructor and afterwards only refreshes what depends on state.
 * Taps become events on the logic object; its stateChanged signal leads back to render(), which
 * sets the loading state, the button texts and the look of Save. The row list is handed the same
 * logic object and is not updated from here. The constructor also joins the window listeners and
 * starts the hot keys, and the destructor undoes both. With startup tracing on, each render or
 * show queues a snapshot of the layout, recorded only if it differs from the last.
 */
#include "hotkeywin/hotkey_setting_view.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "hotkeywin/hot_key_recorder_view.h"
#include "hotkeywin/hotkey_list_view.h"
#include "hotkeywin/hotkey_look.h"
#include "hotkeywin/hotkey_row_view.h"
#include "hotkeywin/hotkey_setting_bloc.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/image_checkbox.h"
#include "ui/loading/loading_page_wrapper.h"
#include "ui/text_styles.h"
#include "ui/window/tool_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

using HotkeyLook::px;

namespace {

constexpr double buttonHeight = 40;

// The face of Cancel and Save: a pill, grey with a thin rim (Cancel), the accent's gradient (Save
// while it is offered) or light grey (Save while it is not).
class ButtonFace : public QWidget {
public:
    enum class Look { plain, active, inactive };

    explicit ButtonFace(Look look)
        : m_look(look)
    {
        setFixedHeight(px(buttonHeight));
    }

    void setText(const QString &text)
    {
        m_text = text;
        update();
    }
    void setLook(Look look)
    {
        m_look = look;
        update();
    }
    Look look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the one-pixel rim falls on whole pixels and is not cut
        // off at the edge. A face 40 pixels high gives a box of 39 and a radius of 19.5, which
        // makes the ends full half circles.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = box.height() / 2;
        switch (m_look) {
        case Look::plain:
            painter.setPen(QPen(HotkeyLook::cancelBorder, 1));
            painter.setBrush(HotkeyLook::cancelFill);
            break;
        case Look::active: {
            QLinearGradient fill(box.topLeft(), box.topRight());
            fill.setColorAt(0, HotkeyLook::accentStart);
            fill.setColorAt(1, HotkeyLook::accentEnd);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            break;
        }
        case Look::inactive:
            painter.setPen(Qt::NoPen);
            painter.setBrush(HotkeyLook::inactiveFill);
            break;
        }
        painter.drawRoundedRect(box, radius, radius);
        const TextStyle style = Font_Semibold_600(16, m_look == Look::inactive ? HotkeyLook::inactiveText : QColor(Qt::white));
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(box, Qt::AlignCenter, m_text);
    }

private:
    Look m_look;
    QString m_text;
};

// The casts are unchecked: pass only m_cancel or m_save, whose child is a ButtonFace. m_restore is
// a CommonTap too, but holds a QLabel.
ButtonFace *faceOf(QWidget *tap)
{
    return static_cast<ButtonFace *>(static_cast<CommonTap *>(tap)->child());
}

// The list inside its thin rim.
class ListFrame : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At least one pixel, however small the scale. The pen is centred on the outline, so the
        // rectangle moves in by half the width: a rim of 2 is inset by 1 and stays inside the
        // widget.
        const qreal width = std::max<qreal>(1, sd(2));
        painter.setPen(QPen(HotkeyLook::listFrame, width));
        painter.setBrush(Qt::NoBrush);
        const qreal half = width / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), sd(4), sd(4));
    }
};

Json centreOf(const QWidget *widget)
{
    return StartupTrace::centreOf(widget);
}

// Starts from an explicit array so that an empty list is written as [] and not as null.
Json jsonList(const QList<int> &values)
{
    Json array = Json::array();
    for (const int value : values)
        array.push_back(value);
    return array;
}

} // namespace

HotkeySettingView::HotkeySettingView(HotkeySettingBloc &bloc, std::shared_ptr<WindowController> controller,
                                     std::shared_ptr<I18N> texts, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_controller(std::move(controller))
    , m_texts(std::move(texts))
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("hotkeySettingView"));
    // A plain child widget does not paint its palette's Window colour unless this is on; the
    // parent's background would show instead.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, HotkeyLook::page);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SubWindowToolbarOptions options;
    // The callback belongs to the toolbar's options and holds the logic object weakly, so a call
    // that comes after the object is gone does nothing.
    options.callback = [bloc = QPointer<HotkeySettingBloc>(&m_bloc)]() -> QCoro::Task<> {
        if (bloc)
            bloc->add(CancelHotkeyEvent{});
        co_return;
    };
    m_toolbar = ToolBar::subWindowToolbar(m_texts, m_controller, QString::fromUtf16(title), std::move(options));
    column->addWidget(m_toolbar);

    auto *content = new QWidget;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, px(12));
    body->setSpacing(0);

    auto *frame = new ListFrame;
    auto *frameLine = new QVBoxLayout(frame);
    // The same width as ListFrame's stroke, kept free as a margin so that the rows do not cover
    // the rim.
    const int rim = std::max(1, px(2));
    frameLine->setContentsMargins(rim, rim, rim, rim);
    m_list = new HotkeyListView(m_bloc, m_texts, m_hooks.toast);
    frameLine->addWidget(m_list);
    auto *frameMargins = new QVBoxLayout;
    frameMargins->setContentsMargins(px(10), px(15), px(10), px(15));
    frameMargins->addWidget(frame);
    body->addLayout(frameMargins, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(px(170), 0, px(170), px(10));
    buttons->setSpacing(px(15));
    m_cancel = new CommonTap([this] { m_bloc.add(CancelHotkeyEvent{}); }, new ButtonFace(ButtonFace::Look::plain));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // The condition is read at the moment of the tap, by the same function that picks the button's
    // look. The button is never disabled: a tap while Save is not offered shows a toast, if there
    // is a hook for it.
    m_save = new CommonTap(
        [this] {
            if (saveActive())
                m_bloc.add(SaveHotkeyEvent{});
            else if (m_hooks.toast)
                m_hooks.toast(QString::fromUtf16(unchangedText));
        },
        new ButtonFace(ButtonFace::Look::inactive));
    m_save->setObjectName(QStringLiteral("save"));
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 1);
    body->addLayout(buttons);

    auto *link = new QLabel(QString::fromUtf16(restoreText));
    TextStyle linkStyle = Font_Regular_400(HotkeyLook::link, 16, TextDecoration::underline);
    link->setFont(linkStyle.font);
    QPalette linkColours = link->palette();
    linkColours.setColor(QPalette::WindowText, HotkeyLook::link);
    link->setPalette(linkColours);
    m_restore = new CommonTap([this] { m_bloc.add(RestoreHotkeyEvent{}); }, link);
    m_restore->setObjectName(QStringLiteral("restore"));
    body->addWidget(m_restore, 0, Qt::AlignHCenter);

    m_wrapper = new LoadingPageWrapper(content, this);
    column->addWidget(m_wrapper, 1);

    connect(&m_bloc, &BlocBase::stateChanged, this, &HotkeySettingView::render);
    // The screen's start: the window's calls come onto the bus, the main window masks its panel,
    // the window's hot keys start.
    MultiWindowTools::installBusHandler();
    WindowFleet::addListener(this);
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    if (m_hooks.registerHotkeys)
        ErrorGuard::spawn("hot keys", m_hooks.registerHotkeys);
    // Clears any value left in the store before this window opened; the destructor clears it
    // again, so the flag does not outlast the window. Skipped while the store is not open.
    if (SP::isOpen())
        SP::set(QString::fromLatin1(SpKeys::isHotkeyEdit), false);
    // The signal reports later changes only, so the first state is drawn by hand. This has to come
    // last, since render() uses the wrapper and both buttons.
    render();
}

HotkeySettingView::~HotkeySettingView()
{
    // Leaves the listeners first, so no window call can arrive at a view that is being destroyed.
    WindowFleet::removeListener(this);
    if (m_hooks.unregisterHotkeys)
        ErrorGuard::spawn("hot keys", m_hooks.unregisterHotkeys);
    if (SP::isOpen())
        SP::set(QString::fromLatin1(SpKeys::isHotkeyEdit), false);
}

// Needs both an edit and no open conflict: changed with conflictIndexes {2, 5} gives false, and so
// does an untouched set without conflicts.
bool HotkeySettingView::saveActive() const
{
    const HotkeySettingState &state = m_bloc.state();
    return state.changed && state.conflictIndexes.isEmpty();
}

// Reads the texts anew each time instead of keeping them, so a changed language shows on the next
// render.
void HotkeySettingView::render()
{
    const HotkeySettingState &state = m_bloc.state();
    m_wrapper->setViewStat(state.viewStat);
    const QString cancel = m_texts->text(LangKey::cancel);
    const QString save = m_texts->text(LangKey::save);
    faceOf(m_cancel)->setText(cancel);
    faceOf(m_save)->setText(save);
    m_cancel->setAccessibleName(cancel);
    m_save->setAccessibleName(save);
    faceOf(m_save)->setLook(saveActive() ? ButtonFace::Look::active : ButtonFace::Look::inactive);
    if (StartupTrace::enabled())
        QTimer::singleShot(0, this, &HotkeySettingView::recordLayout);
}

void HotkeySettingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (StartupTrace::enabled())
        QTimer::singleShot(0, this, &HotkeySettingView::recordLayout);
}

void HotkeySettingView::recordLayout()
{
    const HotkeySettingState &state = m_bloc.state();
    // Before the window is visible and its data loaded there are no useful positions; showEvent()
    // and later renders ask again.
    if (!isVisible() || state.viewStat != ViewStat::INITED)
        return;
    Json rows = Json::array();
    for (const HotkeyRowView *row : m_list->rows()) {
        // value() returns a default record when the index is out of range, so a row widget that
        // does not match the current list cannot read past its end. The reference keeps that
        // temporary alive for the whole loop pass.
        const HotkeyItemEntity &record = state.hotkeyData.list.value(row->index());
        rows.push_back(Json{{"name", record.name.toStdString()},
                            {"text", row->keyText().toStdString()},
                            {"hint", row->hintText().toStdString()},
                            {"enable", record.enable},
                            {"conflict", row->inConflict()},
                            {"taken", row->takenElsewhere()},
                            {"recording", row->recorderView() != nullptr && row->recorderView()->hasFocus()},
                            {"centre", centreOf(row->keyBox())},
                            {"switch", centreOf(row->switchBox())}});
    }
    Json record{{"windowId", m_controller ? m_controller->windowId() : 70},
                {"nativeWindow", qulonglong(window()->winId())},
                {"lang", langCode(m_texts->currentLang()).toStdString()},
                {"selected", state.selectedIndex},
                {"changed", state.changed},
                {"conflicts", jsonList(state.conflictIndexes)},
                {"taken", jsonList(state.takenIndexes)},
                {"saveActive", saveActive()},
                {"rows", rows},
                {"controls", Json{{"save", centreOf(m_save)}, {"cancel", centreOf(m_cancel)}, {"restore", centreOf(m_restore)}}}};
    // A record only when something changed: the pointer's moves redraw the window often.
    const std::string text = record.dump();
    if (text == m_recorded)
        return;
    // Compared and stored as text, because the record itself is moved away in the next step.
    m_recorded = text;
    StartupTrace::record("hotkeyWindow", std::move(record));
}

void HotkeySettingView::onWindowFocus()
{
    MultiWindowTools::sendEventToMain(QStringLiteral("multi_window_onfocus"));
}

// Passed on only for a window with resize edges of its own; otherwise resizing is ignored here, as
// moving is in onWindowMove().
void HotkeySettingView::onWindowResized()
{
    if (m_bloc.state().dragResize)
        sendEvent(WindowResizedEvent{});
}

void HotkeySettingView::onWindowMove()
{
    if (m_bloc.state().dragResize)
        m_bloc.refresh();
}

#include "moc_hotkey_setting_view.cpp"
