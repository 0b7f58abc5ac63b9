#include "expand/extend_image_manager.h"

#include <QFileInfo>

QString ExtendImageManager::filePathIn(const QString &usrPath)
{
    return usrPath + QStringLiteral("/extends_history.json");
}

ExtendImageManager::ExtendImageManager(std::function<QString()> historyPath, UsageLog usageLog)
    : ResultHistoryStore(std::move(historyPath), std::move(usageLog))
{
}

bool ExtendImageManager::checkData()
{
    // pushImage places a result by its geometry file: an item without it cannot be inserted.
    return ResultHistoryStore::checkData([](const ImageListItem &item) {
        return QFileInfo::exists(item.aiImg()) && QFileInfo::exists(item.configPath());
    });
}
