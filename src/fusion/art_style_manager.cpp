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

ArtStyleManager::ArtStyleManager(Collaborators collaborators)
    : m_c(std::move(collaborators))
{
}

bool ArtStyleManager::useFile()
{
    if (filePath().isEmpty() && m_c.historyPath)
        setFilePath(m_c.historyPath());
    return !filePath().isEmpty();
}

const QList<ImageListItem> &ArtStyleManager::getHistoryList()
{
    if (useFile())
        loadFromFile();
    return m_history.list;
}

void ArtStyleManager::checkData()
{
    if (!useFile())
        return;
    loadFromFile();
    QList<ImageListItem> kept;
    for (const ImageListItem &item : std::as_const(m_history.list)) {
        if (QFileInfo::exists(item.aiImg()))
            kept.append(item);
    }
    if (kept.size() == m_history.list.size())
        return;
    m_history.list = std::move(kept);
    saveToFile();
}

bool ArtStyleManager::insertHistory(const ImageListItem &item)
{
    const bool file = useFile();
    if (file)
        loadFromFile();
    // One item per insert: a longer list (a file edited by hand) keeps its length.
    if (m_history.list.size() >= maxHistory)
        m_history.list.removeLast();
    m_history.list.prepend(item);
    return file && saveToFile();
}

bool ArtStyleManager::deleteHistoryItem(const ImageListItem &item)
{
    const bool file = useFile();
    if (file)
        loadFromFile();
    const auto found = std::find_if(m_history.list.begin(), m_history.list.end(),
                                    [&](const ImageListItem &entry) { return entry.pid == item.pid; });
    if (found == m_history.list.end())
        return false;
    m_history.list.erase(found);
    if (m_c.usageLog)
        m_c.usageLog(QStringLiteral("del_pic"), QStringLiteral("success"));
    return file && saveToFile();
}

QCoro::Task<MixStyle> ArtStyleManager::getMixStyleList(qint64 categoryId)
{
    const QString key = cacheKey(categoryId);
    if (const auto cached = m_styleCache.constFind(key); cached != m_styleCache.constEnd())
        co_return *cached;
    if (!m_c.fetchStyles)
        co_return MixStyle();
    const StyleFetcher fetch = m_c.fetchStyles;
    const BaseResponse<MixStyle> response = co_await fetch(categoryId);
    if (!response.isDataOK())
        co_return MixStyle();
    m_styleCache.insert(key, *response.data);
    co_return *response.data;
}

QCoro::Task<QList<PicItem>> ArtStyleManager::initPanelList(QList<MixType> categories)
{
    // Without a category there is nothing to ask for; the window then starts without a style.
    if (categories.isEmpty() || !categories.first().id || !m_c.fetchStyles)
        co_return QList<PicItem>();
    const qint64 id = *categories.first().id;
    const StyleFetcher fetch = m_c.fetchStyles;
    const BaseResponse<MixStyle> response = co_await fetch(id);
    if (!response.isDataOK())
        co_return QList<PicItem>();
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

void ArtStyleManager::init()
{
    m_history = GenerateHistory();
}

void ArtStyleManager::parseJson(const Json &object)
{
    m_history = GenerateHistory::fromJson(object);
}

Json ArtStyleManager::toJson() const
{
    return m_history.toJson();
}
