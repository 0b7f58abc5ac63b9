/*
 * Creates the storage object at construction, but leaves usrPath empty until init has run.
 */
#include "net/assets_manager.h"

#include "core/string_extensions.h"

AssetsManager::AssetsManager()
    : m_storage(std::make_unique<CDNOss>())
{
}

QCoro::Task<> AssetsManager::init()
{
    m_usrPath = StringExtensions::getNativePath(QStringLiteral("Usr"));
    co_return;
}
