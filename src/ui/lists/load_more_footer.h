#pragma once

#include "ui/lists/refresh_controller.h"

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class QLabel;

// The footer under a paged list, by the state of its next-page loading: nothing, a hint, a loading
// row, "no more", or a failure that asks for the page again when tapped. Its content sits centred
// in a transparent box of a fixed height, with an inset at the bottom.
class LoadMoreFooter : public QWidget {
    Q_OBJECT
public:
    static constexpr int heightUnits = 110;
    static constexpr int bottomInsetUnits = 10;

    // `retry` runs when the failure text is tapped.
    LoadMoreFooter(RefreshController::LoadStatus status, std::shared_ptr<I18N> texts, std::function<void()> retry,
                   QWidget *parent = nullptr);

    RefreshController::LoadStatus status() const { return m_status; }
    // The status text; null while idle.
    QLabel *text() const { return m_text; }

private:
    RefreshController::LoadStatus m_status;
    QLabel *m_text = nullptr;
};
