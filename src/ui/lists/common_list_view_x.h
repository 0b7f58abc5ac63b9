#pragma once

#include "ui/lists/load_more_footer.h"
#include "ui/lists/super_list_view_x.h"

#include <memory>

class I18N;

// A paged list with the program's load-more footer. The pull gestures are off in every list, so
// the refresh header is never pulled into view and this base supplies none. Generic over the page
// data D and the item type T, so it lives in this header.
template<typename D, typename T>
class CommonListViewX : public SuperListViewX<D, T> {
public:
    using Controller = typename SuperListViewX<D, T>::Controller;

    explicit CommonListViewX(std::shared_ptr<I18N> texts, std::shared_ptr<Controller> controller = nullptr,
                             QWidget *parent = nullptr)
        : SuperListViewX<D, T>(std::move(controller), parent)
        , m_texts(std::move(texts))
    {
    }

    const std::shared_ptr<I18N> &texts() const { return m_texts; }

protected:
    QWidget *loadMoreFooter(RefreshController::LoadStatus status) override
    {
        // A tap on the failure asks for the page that failed again.
        return new LoadMoreFooter(status, m_texts, [this] { this->refreshController()->requestLoading(); });
    }

private:
    std::shared_ptr<I18N> m_texts;
};
