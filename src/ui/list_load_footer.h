#pragma once

#include "ui/refresh_controller.h"

#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// The footer under a paged list, by the state of its next-page loading: nothing, a hint, a loading
// row, "no more", or a failure that loads the page again when tapped. The least the paged list
// needs; the shared controls library's list bases replace it.
class ListLoadFooter : public QWidget {
    Q_OBJECT
public:
    ListLoadFooter(RefreshController::LoadStatus status, std::shared_ptr<I18N> texts, std::function<void()> retry,
                   QWidget *parent = nullptr);

    RefreshController::LoadStatus status() const { return m_status; }

private:
    RefreshController::LoadStatus m_status;
};
