#pragma once

#include "core/error_guard.h"
#include "net/netx_exception.h"
#include "ui/lists/super_list_controller.h"
#include "ui/lists/super_list_view_base.h"

#include <QPointer>

#include <memory>

// The base of every list that loads its items page by page and shows a loading, empty, error or
// time-out state while it has none. A concrete list supplies the page loader (getItemData), the
// items of a page (dataSource) and the view of each state (childBuilder). Generic over the page
// data D and the item type T, so its logic lives in this header.
//
// Loads run on the UI thread and may overlap (a reset while the first page loads): the one that
// finishes last sets the items. A load that finishes after the view went changes nothing.
template<typename D, typename T>
class SuperListViewX : public SuperListViewBase, public ISuperListView {
public:
    using Controller = SuperListController<T>;

    explicit SuperListViewX(std::shared_ptr<Controller> controller = nullptr, QWidget *parent = nullptr)
        : SuperListViewBase(parent)
        , m_controller(controller ? std::move(controller) : std::make_shared<Controller>())
    {
        m_controller->attach(this);
        QObject::connect(refreshController(), &RefreshController::loadingRequested, this, [this] {
            ErrorGuard::spawn("SuperListViewX load more", [this]() -> QCoro::Task<> { co_await loadData(true); });
        });
        // Only the footer shows the loading status; the body changes with the list's state.
        QObject::connect(refreshController(), &RefreshController::statusChanged, this,
                         [this] { setFooter(footerForState()); });
    }

    ~SuperListViewX() override { m_controller->detach(this); }

    const std::shared_ptr<Controller> &controller() const { return m_controller; }

    // The first page again (without loadMore), or the next one (with).
    QCoro::Task<> loadData(bool loadMore = false)
    {
        const QPointer<QObject> alive(this);
        const std::shared_ptr<Controller> controller = m_controller;
        if (!loadMore) {
            controller->page = 1;
            controller->state = SuperListState::LOADING;
            rebuild();
        }
        const int page = loadMore ? controller->page + 1 : controller->page;
        std::optional<SuperListState> failed;
        try {
            const D data = co_await getItemData(page);
            if (!alive)
                co_return;
            QList<T> items = dataSource(data);
            if (!loadMore) {
                controller->state = items.isEmpty() ? SuperListState::EMPTY_DATA : SuperListState::COMPLETED;
                controller->itemList = std::move(items);
                refreshController()->refreshCompleted();
            } else {
                if (items.isEmpty()) {
                    refreshController()->loadNoData();
                } else {
                    refreshController()->loadComplete();
                    controller->page += 1;
                }
                controller->itemList = controller->itemList + items;
            }
        } catch (const NetXException &error) {
            failed = error.errorType() == NetXErrorType::timeout ? SuperListState::TIMEOUT : SuperListState::ERROR;
        }
        if (!alive)
            co_return;
        if (failed) {
            if (loadMore) {
                refreshController()->loadFailed();
            } else {
                controller->state = *failed;
                refreshController()->refreshFailed();
            }
        }
        rebuild();
    }

    // Page `page` of the controller again, without the loading state (the controller's reset).
    QCoro::Task<> resetData() override
    {
        const QPointer<QObject> alive(this);
        const std::shared_ptr<Controller> controller = m_controller;
        try {
            const D data = co_await getItemData(controller->page);
            if (!alive)
                co_return;
            QList<T> items = dataSource(data);
            if (items.isEmpty())
                refreshController()->loadNoData();
            else
                refreshController()->loadComplete();
            controller->state = items.isEmpty() ? SuperListState::EMPTY_DATA : SuperListState::COMPLETED;
            controller->itemList = std::move(items);
        } catch (const NetXException &error) {
            if (!alive)
                co_return;
            controller->state = error.errorType() == NetXErrorType::timeout ? SuperListState::TIMEOUT : SuperListState::ERROR;
            refreshController()->refreshFailed();
        }
        rebuild();
    }

    void refresh() override { rebuild(); }

    // The first page again, detached from the caller (the retry buttons of the state views).
    void reload()
    {
        ErrorGuard::spawn("SuperListViewX reload", [this]() -> QCoro::Task<> { co_await loadData(); });
    }

protected:
    virtual QCoro::Task<D> getItemData(int page) = 0;
    virtual QList<T> dataSource(const D &data) = 0;
    // The list's view for `state`; the footer below it comes from loadMoreFooter.
    virtual QWidget *childBuilder(SuperListState state) = 0;
    virtual QWidget *loadMoreFooter(RefreshController::LoadStatus status) = 0;
    // Lists whose page logic resets them later take the controller here (the engine, installation
    // and hotkey lists hand it to their window's page state).
    virtual void onControllerReady(const std::shared_ptr<Controller> &) {}

    void start() override
    {
        m_controller->refreshController = refreshController();
        m_controller->scrollController = scrollArea();
        onControllerReady(m_controller);
        ErrorGuard::spawn("SuperListViewX start", [this]() -> QCoro::Task<> { co_await loadData(); });
    }

    void rebuild() override
    {
        setBody(childBuilder(m_controller->state));
        setFooter(footerForState());
    }

private:
    // A footer belongs under items: below a state page, which fills the list, it would show a
    // strip of the list's earlier loading ("no more" under an error page).
    QWidget *footerForState()
    {
        if (m_controller->state != SuperListState::COMPLETED)
            return nullptr;
        return loadMoreFooter(refreshController()->loadStatus());
    }

    std::shared_ptr<Controller> m_controller;
};
