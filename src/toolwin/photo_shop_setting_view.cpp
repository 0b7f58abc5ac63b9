/*
 * Builds the settings page around a bloc that it owns and draws again whenever the bloc reports a
 * new state. Taps on the tiles and the add button become events; the bloc answers by emitting a
 * state, which reaches render(), or by calling the dialog methods at the end. Past the loading
 * look, each render builds the tiles anew instead of updating them. The constructor connects the
 * signal and draws once before it sends the init event, so the state that event emits finds a
 * complete page.
 */
#include "toolwin/photo_shop_setting_view.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "hotkey/hot_key_tools.h"
#include "photoshop/photoshop_setting_manager.h"
#include "platform/screen_adapter2.h"
#include "toolwin/photo_shop_item_view.h"
#include "ui/controls/image_tap.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/lists/list_view_scene.h"
#include "ui/lists/super_list_state.h"
#include "ui/lists/super_list_view_wrapper.h"
#include "ui/loading/loading_box.h"
#include "ui/loading/loading_style.h"
#include "ui/text_styles.h"
#include "ui/uix.h"
#include "ui/window/tool_bar.h"

#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr QRgb pageColour = 0xFF535353;

using DesignPixels::d;

// The add button's face: the current tile's gradient on a 50-high pill, its text centred.
class GradientBar : public QWidget {
public:
    // The text is read as the bar paints, in the language of that moment.
    explicit GradientBar(std::function<QString()> text)
        : m_text(std::move(text))
    {
        setFixedHeight(d(50));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(rect().topLeft(), rect().topRight());
        fill.setColorAt(0, QColor::fromRgba(PhotoShopItemView::rimStart));
        fill.setColorAt(1, QColor::fromRgba(PhotoShopItemView::rimEnd));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Half the height caps the radius, which makes the ends half circles: at a scale of 1,
        // min(33, 50 / 2) gives 25.
        const qreal radius = std::min<qreal>(sd(33), height() / 2.0);
        painter.drawRoundedRect(rect(), radius, radius);
        const TextStyle style = Font_Semibold_600(20);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(rect(), Qt::AlignCenter, m_text());
    }

private:
    std::function<QString()> m_text;
};

} // namespace

PhotoShopSettingView::PhotoShopSettingView(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                                           Collaborators with, QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_with(std::move(with))
{
    setObjectName(QStringLiteral("psSettingPage"));
    const int windowId = m_controller ? m_controller->windowId() : 30;
    PhotoShopSettingBloc::LanguageReloader reload;
    if (m_with.texts) {
        // The reload captures the shared texts and not the page, so it can finish after the window
        // has closed. Without texts the reloader stays empty.
        reload = [texts = m_with.texts](const QString &lang) {
            ErrorGuard::spawn("change_lang", [texts, lang]() { return texts->reloadLang(lang); });
        };
    }
    // The bloc holds references to the store and to this page, so the store must not be null.
    // m_bloc is declared after m_with and is therefore destroyed before the store is released.
    m_bloc = std::make_unique<PhotoShopSettingBloc>(
        route, m_controller ? std::make_shared<FleetWindowHandle>(m_controller) : nullptr, windowId,
        PhotoShopSettingBloc::Collaborators{*m_with.store, *this, m_with.mainWindow, std::move(reload),
                                            m_with.testEnvironment, m_with.dragResize});

    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(pageColour));
    setPalette(colours);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The title bar gets a layout of its own, so render() can replace it without disturbing its
    // place above the body.
    m_toolbarSlot = new QVBoxLayout;
    column->addLayout(m_toolbarSlot);

    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_loading = new LoadingBox(QColor::fromRgba(pageColour), QColor::fromRgba(SuperListViewWrapper::loadingDotsColor),
                               d(SuperListViewWrapper::loadingDotsUnits));
    // The loading box is page 0 of the stack and the list frame page 1; render() selects the list
    // by that index, so the order of these additions matters.
    m_stack->addWidget(m_loading);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("psList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(colours);
    // The margins belong to a frame around the scroll area, so they stay put while the tiles
    // scroll.
    auto *listFrame = new QWidget;
    auto *listMargins = new QVBoxLayout(listFrame);
    listMargins->setContentsMargins(d(10), d(10), d(10), 0);
    listMargins->addWidget(m_scroll);
    m_stack->addWidget(listFrame);
    column->addWidget(body, 1);

    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(d(155), d(12), d(155), d(27));
    m_add = new ImageTap([this] { m_bloc->add(AddOrModifyPSEvent{}); },
                         new GradientBar([texts = m_with.texts] {
                             return texts ? texts->text(LangKey::connect_new_photoshop) : QString();
                         }));
    m_add->setObjectName(QStringLiteral("addButton"));
    addRow->addWidget(m_add);
    column->addLayout(addRow);

    connect(m_bloc.get(), &BlocBase::stateChanged, this, &PhotoShopSettingView::render);
    // The window's calls reach the page through the bus; the main window masks its panel.
    MultiWindowTools::installBusHandler();
    WindowFleet::addListener(this);
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::registerHotkeys(); });
    render();
    m_bloc->add(PhotoShopSettingInitEvent{});
}

PhotoShopSettingView::~PhotoShopSettingView()
{
    // Comes first, so that the fleet no longer calls this listener while its bloc shuts down.
    WindowFleet::removeListener(this);
    m_bloc->close();
    // Captures nothing of the page, which may be gone before the hot keys are released.
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::unregisterAll(); });
}

void PhotoShopSettingView::onWindowFocus()
{
    MultiWindowTools::sendEventToMain(QStringLiteral("multi_window_onfocus"));
}

void PhotoShopSettingView::onWindowResized()
{
    // The flag enters the state with the init event; until then it is false and resizes are not
    // passed on.
    if (m_bloc->state().dragResize)
        sendEvent(WindowResizedEvent{});
}

QList<QWidget *> PhotoShopSettingView::tiles() const
{
    return m_tiles;
}

PSConfigDialog *PhotoShopSettingView::configDialog() const
{
    // The guarded pointer turns null when the overlay is deleted, and isClosed() covers an overlay
    // that is closed but still exists.
    return m_dialog && !m_dialog->isClosed() ? qobject_cast<PSConfigDialog *>(m_dialog->view()) : nullptr;
}

void PhotoShopSettingView::render()
{
    const PhotoShopSettingState &state = m_bloc->state();
    // The title bar is made again after a language change, with the new title.
    if (m_toolbar) {
        m_toolbarSlot->removeWidget(m_toolbar);
        // Deletion waits for the event loop, so a widget that is still handling an event isn't
        // destroyed under it.
        m_toolbar->deleteLater();
    }
    m_toolbar = ToolBar::subWindowToolbar(m_with.texts, m_controller,
                                          m_with.texts ? m_with.texts->text(LangKey::photoshop_connection_list)
                                                       : QStringLiteral("PS_SETTING"));
    m_toolbarSlot->addWidget(m_toolbar);
    if (auto *bar = qobject_cast<ImageTap *>(m_add)) {
        // The bar reads its text as it paints, so a repaint is enough to show the new language.
        if (auto *face = bar->child())
            face->update();
    }
    if (PSConfigDialog *dialog = configDialog())
        dialog->retranslate();

    if (state.viewStat == ViewStat::LOADING) {
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    // setWidget() alone would delete the old list at once, with a tile whose tap may still be
    // running. takeWidget() hands the list back to the caller, which then has to delete it.
    QWidget *old = m_scroll->takeWidget();
    if (old)
        old->deleteLater();
    m_scroll->setWidget(buildList(state));
    m_stack->setCurrentIndex(1);
}

QWidget *PhotoShopSettingView::buildList(const PhotoShopSettingState &state)
{
    // Cleared before the grid is built, so that tiles() doesn't keep pointers to the old list's
    // tiles when no new grid is made.
    m_tiles.clear();
    // The lambda holds `state` by reference and must not be kept beyond this call.
    const auto grid = [this, &state]() -> QWidget * {
        auto *content = new QWidget;
        auto *layout = new QGridLayout(content);
        layout->setContentsMargins(0, d(4), 0, d(4));
        layout->setHorizontalSpacing(d(14));
        layout->setVerticalSpacing(d(14));
        const QList<PhotoshopItem> items = state.config.photoshops.value_or(QList<PhotoshopItem>());
        for (int i = 0; i < items.size(); ++i) {
            const PhotoshopItem &entry = items[i];
            // The position alone marks the current tile; an index outside the list leaves every
            // tile without a rim.
            const bool current = i == state.config.current_index;
            // The callbacks keep copies of the row, name and entry, because the local list ends
            // with this function while the tile lives on.
            auto *tile = new PhotoShopItemView(
                entry, current, m_with.texts,
                [this, i, name = entry.name] { m_bloc->add(ChangeCurrentEvent{name, i}); },
                [this, i, entry, current] { m_bloc->add(AddOrModifyPSEvent{current, entry, i}); });
            // Columns 1 and 2 hold the tiles, filled row by row: i = 3 lands in row 1, column 2.
            // The empty columns 0 and 3 share the spare width.
            layout->addWidget(tile, i / 2, 1 + i % 2, Qt::AlignTop | Qt::AlignLeft);
            m_tiles << tile;
        }
        // Two columns of tiles, centred as a block.
        layout->setColumnStretch(0, 1);
        layout->setColumnStretch(3, 1);
        // The first row below the tiles takes the spare height, which keeps them at the top: 3
        // tiles fill rows 0 and 1, and (3 + 1) / 2 = 2 stretches.
        layout->setRowStretch(int(items.size() + 1) / 2, 1);
        return content;
    };
    // The list wrapper needs the texts; without them the bare grid shows, even when it has no
    // tiles.
    if (!m_with.texts)
        return grid();
    LoadingStyle style;
    style.scene = ListViewScene::PHOTOSHOP_LIST;
    return SuperListViewWrapper(m_with.texts)
        .builder(state.config.isEmpty() ? SuperListState::EMPTY_DATA : SuperListState::COMPLETED, grid, {}, {}, style);
}

void PhotoShopSettingView::showConfig(const ConfigRequest &request)
{
    if (!m_with.uix)
        return;
    // The path check shares ownership of the store, while the bloc goes in as a plain pointer and
    // remains the page's.
    PSConfigDialog::Collaborators with{m_with.texts, m_with.uix, m_bloc.get(),
                                       [store = m_with.store](const QString &path) { return store->checkPsExist(path); },
                                       m_with.web, m_with.installPathHelp};
    // A tap beside the dialog must not throw away what was typed.
    m_dialog = m_with.uix->showDialog(new PSConfigDialog(request, std::move(with)), false);
}

void PhotoShopSettingView::closeConfig()
{
    // Does nothing when the dialog has already closed, for instance while a save was still
    // running.
    if (m_dialog && !m_dialog->isClosed())
        m_dialog->dismiss();
}

void PhotoShopSettingView::toast(const QString &message)
{
    if (m_with.uix)
        m_with.uix->showToast(message);
}

void PhotoShopSettingView::toastSaved()
{
    if (m_with.uix && m_with.texts)
        m_with.uix->showCenterToast(m_with.texts->text(LangKey::save_pic_succ), 12);
}

void PhotoShopSettingView::confirmDelete(std::function<void()> onDelete)
{
    // Without the tip dialogs the question can't be asked, so the callback is dropped and nothing
    // is deleted.
    if (m_with.tips)
        m_with.tips->showDeletePSDialog(std::move(onDelete));
}

#include "moc_photo_shop_setting_view.cpp"
