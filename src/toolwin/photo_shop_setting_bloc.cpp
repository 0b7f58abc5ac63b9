/*
 * Turns the window's events into calls to the installation store and copies the store's list back
 * into the state. The handlers that change the store end in takeList(), so the page shows what the
 * store holds even after a refused save. Those that await the store take a lifeline first and stop
 * when it has ended, because the bloc may be gone by the time the store answers. Deleting takes
 * two events, with the user's confirmation between them.
 */
#include "toolwin/photo_shop_setting_bloc.h"

#include "core/global_events.h"
#include "core/log_x.h"
#include "photoshop/photoshop_setting_manager.h"

namespace {

std::unique_ptr<PhotoShopSettingState> initialState(const RouteSettings &route, std::shared_ptr<IWindowHandle> window)
{
    auto state = std::make_unique<PhotoShopSettingState>();
    state->routeSettings = route;
    state->windowController = std::move(window);
    return state;
}

} // namespace

PhotoShopSettingBloc::PhotoShopSettingBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                                           int windowId, Collaborators collaborators)
    : BaseWindowBloc<PhotoShopSettingState>(initialState(route, std::move(window)))
    , m_with(std::move(collaborators))
{
    enableToolWindowRules(windowId, m_with.mainWindow, m_with.reloadLang);
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });

    on<PhotoShopSettingInitEvent>([this](const PhotoShopSettingInitEvent &) {
        // A failed read is reported but doesn't stop the start: the state still becomes INITED, so
        // the page leaves its loading look and shows whatever configuration the store has.
        if (!m_with.store.initConfig()) {
            const QString error = QStringLiteral("the installations list could not be read");
            if (m_with.testEnvironment)
                m_with.dialogs.toast(QStringLiteral("PhotoShopSettingInitEvent异常") + error);
            LogX::e(QStringLiteral("init e = ") + error + QStringLiteral("}"));
        }
        // These fields are set in place and go out together with the list in the one state that
        // takeList() emits.
        current().dragResize = m_with.dragResize;
        current().viewStat = ViewStat::INITED;
        takeList();
    });
    on<PhotoShopSettingRefreshEvent>([this](const PhotoShopSettingRefreshEvent &) { emitClone(); });

    on<AddOrModifyPSEvent>([this](const AddOrModifyPSEvent &event) {
        PhotoShopSettingDialogs::ConfigRequest request;
        request.entry = event.entry.value_or(PhotoshopItem{});
        request.current = event.current;
        // Without an entry the row is forced to -1, whatever index the event carries, so the
        // dialog sees a new installation.
        request.index = event.entry ? event.index : -1;
        const qsizetype listed = current().config.photoshops ? current().config.photoshops->size() : 0;
        // The only installation can't be deleted: with one listed, 1 > 1 is false.
        request.canDelete = event.entry && listed > 1;
        if (event.entry)
            current().editedRowIndex = event.index;
        m_with.dialogs.showConfig(request);
    });

    on<SaveAddConfigEvent>([this](const SaveAddConfigEvent &event) -> QCoro::Task<> {
        auto alive = lifeline();
        const PhotoshopSettingManager::Result result = co_await m_with.store.add(event.current, event.entry);
        if (!alive)
            co_return;
        if (result.ok())
            m_with.dialogs.closeConfig();
        else if (!result.message.isEmpty())
            m_with.dialogs.toast(result.message);
        takeList();
    });

    on<SaveModifyConfigEvent>([this](const SaveModifyConfigEvent &event) -> QCoro::Task<> {
        LogX::d(QStringLiteral("默认") + (event.current ? QStringLiteral("true") : QStringLiteral("false")));
        auto alive = lifeline();
        const PhotoshopSettingManager::Result result =
            co_await m_with.store.modify(event.index, event.originalPath, event.entry);
        if (!alive)
            co_return;
        if (result.ok()) {
            m_with.dialogs.toastSaved();
            m_with.dialogs.closeConfig();
        } else if (!result.message.isEmpty()) {
            m_with.dialogs.toast(result.message);
        }
        takeList();
    });

    on<DeleteEvent>([this](const DeleteEvent &event) {
        auto alive = lifeline();
        // The answer may come after the bloc is gone, so the callback carries the lifeline and
        // tests it before using `this`. A yes comes back as an event, which lets the removal run
        // as an awaiting handler.
        m_with.dialogs.confirmDelete([this, alive, index = event.index] {
            if (alive)
                add(DeleteConfirmedEvent{index});
        });
    });

    on<DeleteConfirmedEvent>([this](const DeleteConfirmedEvent &event) -> QCoro::Task<> {
        LogX::d(QStringLiteral("默认") + QString::number(event.index));
        auto alive = lifeline();
        co_await m_with.store.remove(event.index);
        if (!alive)
            co_return;
        m_with.dialogs.closeConfig();
        takeList();
    });

    on<ChangeCurrentEvent>([this](const ChangeCurrentEvent &event) -> QCoro::Task<> {
        auto alive = lifeline();
        co_await m_with.store.changeCurrentUse(event.name, event.index);
        if (alive)
            takeList();
    });
}

void PhotoShopSettingBloc::refresh()
{
    add(PhotoShopSettingRefreshEvent{});
}

void PhotoShopSettingBloc::takeList()
{
    // Replaces the whole configuration, list and current index together, so the two can't come
    // from different moments.
    current().config = m_with.store.config();
    emitClone();
}
