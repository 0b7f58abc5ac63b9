#pragma once

#include <QObject>

// The state of a list's refresh and of its next-page loading, as the list's header and footer show
// it, and the owner's way to ask the list for its next page. The pull gestures are off in every
// list of the program, so loading starts only when someone calls requestLoading().
class RefreshController : public QObject {
    Q_OBJECT
public:
    enum class RefreshStatus { idle, refreshing, completed, failed };
    enum class LoadStatus { idle, canLoading, loading, noMore, failed };

    using QObject::QObject;

    RefreshStatus refreshStatus() const { return m_refresh; }
    LoadStatus loadStatus() const { return m_load; }

    void refreshCompleted();
    void refreshFailed();
    void loadComplete();
    void loadNoData();
    void loadFailed();

    // Marks the footer as loading and asks the list for its next page (loadingRequested), unless a
    // page is being loaded already or the list said it has no more.
    void requestLoading();

signals:
    void statusChanged();
    void loadingRequested();

private:
    void setStatus(RefreshStatus refresh, LoadStatus load);

    RefreshStatus m_refresh = RefreshStatus::idle;
    LoadStatus m_load = LoadStatus::idle;
};
