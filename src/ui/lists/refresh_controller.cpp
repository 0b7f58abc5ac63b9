/*
 * Funnels each status change through setStatus, which signals just when the refresh or load half
 * really differs.
 */
#include "ui/lists/refresh_controller.h"

void RefreshController::setStatus(RefreshStatus refresh, LoadStatus load)
{
    if (refresh == m_refresh && load == m_load)
        return;
    m_refresh = refresh;
    m_load = load;
    emit statusChanged();
}

void RefreshController::refreshCompleted()
{
    // A new first page may have more pages behind it again.
    setStatus(RefreshStatus::completed, LoadStatus::idle);
}

void RefreshController::refreshFailed()
{
    setStatus(RefreshStatus::failed, m_load);
}

void RefreshController::loadComplete()
{
    setStatus(m_refresh, LoadStatus::idle);
}

void RefreshController::loadNoData()
{
    setStatus(m_refresh, LoadStatus::noMore);
}

void RefreshController::loadFailed()
{
    setStatus(m_refresh, LoadStatus::failed);
}

void RefreshController::requestLoading()
{
    // A failed load passes this check, which is what lets a retry ask again.
    if (m_load == LoadStatus::loading || m_load == LoadStatus::noMore)
        return;
    // Set before the signal, so a handler that calls back in is turned away.
    setStatus(m_refresh, LoadStatus::loading);
    emit loadingRequested();
}

#include "moc_refresh_controller.cpp"
