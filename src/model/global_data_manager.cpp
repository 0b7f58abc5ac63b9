/*
 * Keeps the persistent flags in one store, created on first use and handed out by instance(). The
 * base class supplies loadFromFile and update; init, parseJson and toJson are the hooks that fill
 * and write m_data.
 */
#include "model/global_data_manager.h"

#include "core/json.h"
#include "core/string_extensions.h"

#include <memory>

namespace {

std::unique_ptr<GlobalDataManager> &windowGlobalDataManager()
{
    static std::unique_ptr<GlobalDataManager> manager;
    return manager;
}

} // namespace

GlobalDataManager &GlobalDataManager::instance()
{
    auto &manager = windowGlobalDataManager();
    if (!manager) {
        manager = std::make_unique<GlobalDataManager>(StringExtensions::getNativePath(QStringLiteral("Usr"))
                                                      + QStringLiteral("/global_data.json"));
    }
    return *manager;
}

void GlobalDataManager::resetForTests()
{
    // Destroys the store, so a reference obtained earlier from instance() must not be used
    // afterwards.
    windowGlobalDataManager().reset();
}

GlobalDataManager::GlobalDataManager(const QString &filePath)
    : IDataOperation(filePath)
{
    // Called here and not in the base constructor, where the overrides of this class could not yet
    // be reached.
    loadFromFile();
}

bool GlobalDataManager::setCropUserGuide(int step)
{
    // The assignment is passed as a callback so that it lands on top of what other windows wrote.
    return update([&] { m_data.cropUserGuide = step; });
}

void GlobalDataManager::init()
{
    m_data = GlobalDataEntity();
}

void GlobalDataManager::parseJson(const Json &object)
{
    m_data = GlobalDataEntity::fromJson(object);
}

Json GlobalDataManager::toJson() const
{
    return m_data.toJson();
}
