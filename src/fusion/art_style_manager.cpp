/*
 * Answers the window's requests for style pictures and checks its fusion history. A style list
 * goes from the collaborators' fetch function into a cache keyed by category id and on to the
 * caller; the fetches are coroutines, so other code can run between a request and its answer. The
 * history itself is kept by the base class.
 */
#include "fusion/art_style_manager.h"

#include "core/event_bus.h"
#include "core/json.h"
#include "core/log_x.h"
#include "fusion/art_fusion_utils.h"
#include "model/model_events.h"

#include <QFileInfo>

QString ArtStyleManager::filePathIn(const QString &usrPath)
{
    return usrPath + QStringLiteral("/mix_history.json");
}

// The base is built first, so it gets its two functions from `collaborators` before the move into
// m_c takes them away.
ArtStyleManager::ArtStyleManager(Collaborators collaborators)
    : ResultHistoryStore(collaborators.historyPath, collaborators.usageLog)
    , m_c(std::move(collaborators))
{
}

void ArtStyleManager::checkData()
{
    ResultHistoryStore::checkData([](const ImageListItem &item) { return QFileInfo::exists(item.aiImg()); });
}

QCoro::Task<MixStyle> ArtStyleManager::getMixStyleList(qint64 categoryId)
{
    const QString key = cacheKey(categoryId);
    if (const auto cached = m_styleCache.constFind(key); cached != m_styleCache.constEnd())
        co_return *cached;
    if (!m_c.fetchStyles)
        co_return MixStyle();
    // This copy lives in the coroutine's frame, so the callable and what it captured last through
    // the wait, whatever happens to m_c meanwhile.
    const StyleFetcher fetch = m_c.fetchStyles;
    const BaseResponse<MixStyle> response = co_await fetch(categoryId);
    if (!response.isDataOK())
        co_return MixStyle();
    m_styleCache.insert(key, *response.data);
    co_return *response.data;
}

QCoro::Task<std::optional<QList<PicItem>>> ArtStyleManager::initPanelList(QList<MixType> categories)
{
    // Without a category there is nothing to ask for; the window then starts without a style.
    if (categories.isEmpty() || !categories.first().id || !m_c.fetchStyles)
        co_return QList<PicItem>();
    const qint64 id = *categories.first().id;
    const StyleFetcher fetch = m_c.fetchStyles;
    const BaseResponse<MixStyle> response = co_await fetch(id);
    if (!response.isDataOK())
        co_return std::nullopt;
    // Cached before the check for an empty list, so getMixStyleList then answers for a category
    // without pictures from the cache too.
    m_styleCache.insert(cacheKey(id), *response.data);
    const QList<PicItem> &list = response.data->list;
    if (list.isEmpty())
        co_return QList<PicItem>();
    sendEvent(SetInitPic{styleUrl(list.first()), list.first()});
    co_return list;
}

QString ArtStyleManager::styleUrl(const PicItem &item) const
{
    return ArtFusionUtils::FormateImgUrl(item, m_c.cdnBase ? m_c.cdnBase() : QString());
}

void ArtStyleManager::replaceMixStyleList(const QList<MixType> &list)
{
    m_mixStyleList = list;
}
