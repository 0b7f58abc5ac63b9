/*
 * Answers the Photoshop dialogs by passing each request to the services in `m_parts`. Names, paths
 * and the current installation are read from the store at each call, so nothing is cached here.
 * `store` and `cmd` are dereferenced unchecked and must be set; `account`, `window` and `toast`
 * may be empty.
 */
#include "app/photoshop_setup.h"

#include "net/account_manager.h"
#include "photoshop/cmd_utils.h"
#include "photoshop/photoshop_setting_manager.h"
#include "photoshop/plugin_checker.h"
#include "platform/file_picker.h"
#include "platform/file_picker_utils.h"

#include <QDesktopServices>
#include <QUrl>

PhotoshopSetup::PhotoshopSetup(Parts parts)
    : m_parts(std::move(parts))
{
}

IPhotoshopSetup::PathCheck PhotoshopSetup::checkExecutable(const QString &path)
{
    // The callback holds its own reference to the store, so it does not depend on this object.
    const std::shared_ptr<PhotoshopSettingManager> store = m_parts.store;
    const FilePickerUtils::Check check = FilePickerUtils::checkPSExecutable(
        path, [store](const QString &candidate) { return store->checkPsExist(candidate); }, false, m_parts.os,
        m_parts.texts);
    return {check.ok, check.toast};
}

QCoro::Task<bool> PhotoshopSetup::addCurrent(QString path)
{
    PhotoshopItem item;
    item.path = path;
    // The store and the toast are copied into the coroutine's frame before the wait, and `path` is
    // taken by value: nothing after the suspension reads a member or the caller's string.
    const std::shared_ptr<PhotoshopSettingManager> store = m_parts.store;
    const std::function<void(const QString &)> toast = m_parts.toast;
    const PhotoshopSettingManager::Result result = co_await store->add(true, item);
    // A failure without a message stays silent; the caller still gets false.
    if (!result.ok() && !result.message.isEmpty() && toast)
        toast(result.message);
    co_return result.ok();
}

void PhotoshopSetup::startPs(const QString &path)
{
    m_parts.cmd->startPS(path);
}

QStringList PhotoshopSetup::installationNames()
{
    // Initialised before the names are read; currentName() reads the config as it stands.
    m_parts.store->initConfig();
    return m_parts.store->names();
}

QString PhotoshopSetup::currentName()
{
    return m_parts.store->config().current_name;
}

std::optional<QString> PhotoshopSetup::pathByName(const QString &name)
{
    return m_parts.store->getPathByName(name);
}

std::optional<QString> PhotoshopSetup::currentFolder()
{
    const std::optional<PhotoshopItem> current = m_parts.store->getCurrent();
    if (!current)
        return std::nullopt;
    return PluginChecker::fileSystemPath(current->getDir(), m_parts.os);
}

std::optional<QString> PhotoshopSetup::pluginFolder()
{
    // With no installation chosen, getPlugDir() receives the empty optional and decides the answer
    // itself.
    const std::optional<QString> folder = PluginChecker(m_parts.os).getPlugDir(m_parts.store->getCurrent());
    if (!folder)
        return std::nullopt;
    return PluginChecker::fileSystemPath(*folder, m_parts.os);
}

QCoro::Task<int> PhotoshopSetup::macCpuType()
{
    // The local reference keeps CmdUtils alive while its answer is awaited.
    const std::shared_ptr<CmdUtils> cmd = m_parts.cmd;
    co_return co_await cmd->getMacCpuType(m_parts.store->getCurrent());
}

DownloadExtUrl PhotoshopSetup::pluginAddresses()
{
    return m_parts.account ? m_parts.account->getBaseInfo().downloadExtUrl : DownloadExtUrl{};
}

std::optional<QString> PhotoshopSetup::pluginMd5()
{
    // The login data carries only the addresses: without a digest the file is fetched each time.
    return std::nullopt;
}

void PhotoshopSetup::openFolder(const QString &folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QCoro::Task<std::optional<QString>> PhotoshopSetup::pickFile()
{
    // Asked for at each call, since the window may not exist when the parts are put together; null
    // gives a picker without a parent.
    QWidget *parent = m_parts.window ? m_parts.window() : nullptr;
    co_return co_await FilePicker::open(parent);
}
