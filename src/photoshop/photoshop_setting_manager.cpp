/*
 * Keeps the list of Photoshop installations, puts the plug-in file into the current one and starts
 * it. add(), modify(), remove() and changeCurrentUse() each hand a lambda to change(), which lets
 * it edit a copy of m_config and takes the copy over only when the lambda reports no failure. New
 * paths pass checkPath(), and formatPSConfig() derives the other fields from them. getCurrent(),
 * check8li() and isEmptyConfig() reload first, while getPathByName(), checkPsExist() and names()
 * answer from m_config as it stands, so a load has to come before them.
 */
#include "photoshop/photoshop_setting_manager.h"

#include "core/json.h"
#include "core/json_file.h"
#include "core/log_x.h"
#include "photoshop/cmd_utils.h"
#include "photoshop/plugin_checker.h"
#include "platform/file_picker_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// The position after the last separator; Windows paths may use either separator (the system
// file picker answers with "/").
qsizetype nameStart(const QString &path, OsFamily os)
{
    // lastIndexOf gives -1 when there is no separator, so the result is then 0 and the whole path
    // counts as the name. For "C:\PS/Photoshop.exe" on Windows the "/" at 5 beats the "\" at 2,
    // and the name starts at 6.
    qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (os == OsFamily::windows)
        cut = std::max(cut, path.lastIndexOf(QLatin1Char('\\')));
    return cut + 1;
}

} // namespace

QString PhotoshopSettingManager::filePathIn(const QString &usrPath)
{
    return usrPath + QLatin1Char('/') + QLatin1String(fileName);
}

PhotoshopSettingManager::PhotoshopSettingManager(const QString &filePath, Environment environment, const CmdUtils *cmd,
                                                 Listeners listeners)
    : IDataOperation(filePath)
    , m_environment(std::move(environment))
    , m_cmd(cmd)
    , m_listeners(std::move(listeners))
{
}

void PhotoshopSettingManager::init()
{
    // Only a missing file falls back to the defaults; an empty one keeps what the window held.
    if (!QFileInfo::exists(filePath()))
        m_config = defaultConfig();
}

void PhotoshopSettingManager::damaged()
{
    m_damaged = true;
}

void PhotoshopSettingManager::parseJson(const Json &object)
{
    m_config = PhotoshopSettingConfig::fromJson(object).repaired();
}

Json PhotoshopSettingManager::toJson() const
{
    return m_config.toJson();
}

bool PhotoshopSettingManager::initConfig()
{
    LogX::d(QStringLiteral("---initConfig---envPath = ") + m_environment.envDir);
    // damaged() reports through this flag, so it is cleared before each load; otherwise one
    // unreadable file would make later, good loads return false too.
    m_damaged = false;
    loadFromFile(true);
    return !m_damaged;
}

// Each step that fails gives an empty config, so callers test isEmpty() instead of handling
// errors. The sources differ in format: macOS has plain text for parseMacDefaults(), the other
// systems a JSON file read by the same fromJson() as the stored list.
PhotoshopSettingConfig PhotoshopSettingManager::defaultConfig() const
{
    if (m_environment.os == OsFamily::macos) {
        QFile asset(m_environment.macDefaults);
        if (!asset.open(QIODevice::ReadOnly))
            return {};
        const QString text = QString::fromUtf8(asset.readAll());
        LogX::d(QStringLiteral("----读取mac_pc.json content=") + text);
        return parseMacDefaults(text);
    }
    const QString path = m_environment.envDir + QStringLiteral("/ps.json");
    JsonFile::ReadResult read = JsonFile::read(path);
    if (read.status != JsonFile::ReadStatus::Ok) {
        if (read.status == JsonFile::ReadStatus::Damaged)
            LogX::e(QStringLiteral("默认 PS 配置读取失败：") + path + QStringLiteral(" | e = ") + read.error);
        return {};
    }
    try {
        return PhotoshopSettingConfig::fromJson(read.value).repaired();
    } catch (const std::exception &e) {
        LogX::e(QStringLiteral("默认 PS 配置读取失败：") + path + QStringLiteral(" | e = ") + QString::fromUtf8(e.what()));
        return {};
    }
}

PhotoshopSettingConfig PhotoshopSettingManager::parseMacDefaults(const QString &text)
{
    PhotoshopSettingConfig config;
    QString paths = text;
    paths.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    if (paths.isEmpty())
        return config;
    // Each path is followed by "|", so the last one is cut off first: "/A/X.app|/B/Y.app|" splits
    // into two paths without an empty third. The character is dropped without being looked at, so
    // the text must end with its "|".
    paths.chop(1);
    config.photoshops = QList<PhotoshopItem>();
    for (const QString &path : paths.split(QLatin1Char('|'))) {
        if (std::optional<PhotoshopItem> item = formatPSConfig(PhotoshopItem{path, {}, {}, {}}, OsFamily::macos))
            config.photoshops->append(*item);
    }
    config.current_index = 0;
    // The first entry is current, so its name is the current name.
    config.current_name = config.photoshops->isEmpty() ? QString() : config.photoshops->first().name;
    return config;
}

// On Windows, "C:\Adobe\PS 2024\Photoshop.exe" has its name start at 17, so exec is
// "Photoshop.exe", dir is "C:\Adobe\PS 2024" and an empty name becomes "PS 2024". exec and dir are
// overwritten on each successful call, so values passed in for them do not matter.
std::optional<PhotoshopItem> PhotoshopSettingManager::formatPSConfig(PhotoshopItem item, OsFamily os)
{
    if (item.path.isEmpty())
        return std::nullopt;
    const qsizetype start = nameStart(item.path, os);
    item.exec = item.path.mid(start);
    // start - 1 leaves out the separator itself. A bare file name has start 0, and the lower bound
    // keeps the length from going negative, which left() would take as the whole string.
    const QString parent = item.path.left(std::max<qsizetype>(start - 1, 0));
    if (os == OsFamily::macos) {
        // The bundle without its extension. The cut is made in the bundle's own name, so a dot in
        // a folder above it does not cut the path short.
        const QString stem = item.exec.section(QLatin1Char('.'), 0, 0);
        if (item.name.isEmpty())
            item.name = stem;
        item.dir = item.path.left(start) + stem;
        return item;
    }
    item.dir = parent;
    // Every Photoshop.exe is named alike, so its folder tells installations apart. Elsewhere the
    // stand-in's own name says what it is, while its folder is often one many programs share (a
    // bin folder, the demo's environment folder) and says nothing.
    if (item.name.isEmpty())
        item.name = os == OsFamily::windows ? parent.mid(nameStart(parent, os)) : item.exec;
    return item;
}

PhotoshopSettingManager::Result PhotoshopSettingManager::checkPath(const QString &path,
                                                                   const PhotoshopSettingConfig &list,
                                                                   int except) const
{
    const auto isConfigured = [&](const QString &candidate) {
        if (!list.photoshops)
            return false;
        for (qsizetype i = 0; i < list.photoshops->size(); ++i) {
            // The match is exact, so another case or separator makes a different path. With the
            // default except of -1 no entry is left out, as i starts at 0.
            if (i != except && list.photoshops->at(i).path == candidate)
                return true;
        }
        return false;
    };
    const FilePickerUtils::Check check =
        FilePickerUtils::checkPSExecutable(path, isConfigured, true, m_environment.os, m_environment.texts);
    if (!check.ok)
        return {Failure::refusedPath, check.toast};
    // A typed path must name something that can be started, not just any file.
    if (!CmdUtils::isStartable(PluginChecker::fileSystemPath(path, m_environment.os), m_environment.os)) {
        const QString tip = m_environment.os == OsFamily::other
                                ? FilePickerUtils::selectionTip(m_environment.os, m_environment.texts)
                                : QStringLiteral("请选择 Photoshop 应用程序");
        return {Failure::refusedPath, tip};
    }
    return {};
}

// The outcome depends on whether the Plug-ins folder was there: a copy that fails in an existing
// folder is copyFailed, which add(), check8li() and runPhotoShop() pass on to a listener, while a
// folder that could not be made, or not be filled once made, is failed.
PhotoshopSettingManager::PluginInstall PhotoshopSettingManager::installPlugin(const PhotoshopItem &item) const
{
    if (m_environment.os != OsFamily::windows)
        return PluginInstall::done;
    const QString source = m_environment.envDir + QLatin1Char('/') + QLatin1String(PluginChecker::windowsPluginFile);
    const QString folder = PluginChecker::fileSystemPath(item.getDir() + QStringLiteral("\\Plug-ins"), m_environment.os);
    const QString target = folder + QLatin1Char('/') + QLatin1String(PluginChecker::windowsPluginFile);
    if (PluginChecker::checkDir(folder)) {
        // A plug-in already there is the user's (perhaps newer): never replaced.
        if (QFileInfo::exists(target))
            return PluginInstall::done;
        // QFile::copy does not overwrite, so a target that appears after the test above makes the
        // copy fail and keeps its content.
        if (!QFile::copy(source, target)) {
            LogX::d(QStringLiteral("插件复制失败：") + source + QStringLiteral(" -> ") + target);
            return PluginInstall::copyFailed;
        }
        LogX::d(QStringLiteral("文件复制成功"));
        return PluginInstall::done;
    }
    if (!QDir().mkpath(folder) || !QFile::copy(source, target)) {
        LogX::d(QStringLiteral("插件安装失败：") + source + QStringLiteral(" -> ") + target);
        return PluginInstall::failed;
    }
    LogX::d(QStringLiteral("文件复制成功"));
    return PluginInstall::done;
}

QCoro::Task<PhotoshopSettingManager::Result> PhotoshopSettingManager::change(
    std::function<Result(PhotoshopSettingConfig &next)> change)
{
    Result result;
    const bool written = co_await updateIfAsync([&] {
        // Edits go to a copy, so a lambda may return a failure halfway, with entries already
        // replaced, and m_config is untouched.
        PhotoshopSettingConfig next = m_config;
        result = change(next);
        if (!result.ok())
            return false;
        m_config = std::move(next);
        return true;
    });
    // result is still ok when the lambda never ran or its change could not be written, and only
    // written tells these cases from success. A refusal keeps its own failure.
    if (result.ok() && !written)
        result.failure = Failure::store;
    co_return result;
}

QCoro::Task<PhotoshopSettingManager::Result> PhotoshopSettingManager::add(bool isCurrent, PhotoshopItem item)
{
    // A typed path keeps no blanks around it: they are never part of a path the user means.
    item.path = item.path.trimmed();
    bool copyFailed = false;
    const Result result = co_await change([&](PhotoshopSettingConfig &next) -> Result {
        const Result check = checkPath(item.path, next);
        if (!check.ok())
            return check;
        item = *formatPSConfig(item, m_environment.os);
        if (!next.photoshops)
            next.photoshops = QList<PhotoshopItem>();
        QList<PhotoshopItem> &list = *next.photoshops;
        qsizetype index = -1;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].path == item.path)
                index = i;
        }
        const bool inserted = index < 0;
        if (inserted) {
            list.prepend(item);
            index = 0;
        } else {
            list[index] = item;
        }
        // A sole entry becomes current even when isCurrent is false. Otherwise an insertion at the
        // front shifts the current entry: with [A, B] and index 1, adding C gives [C, A, B], and B
        // is now at 2.
        if (isCurrent || list.size() == 1) {
            next.current_index = int(index);
            next.current_name = item.name;
        } else if (inserted) {
            // The installation that was current moved down with the list.
            next.current_index += 1;
        }
        // The plug-in goes to the installation that is current after the edit, which is not the
        // new entry when that one was added without being made current.
        const std::optional<PhotoshopItem> current = next.current();
        if (!current)
            return {Failure::notFound, {}};
        switch (installPlugin(*current)) {
        case PluginInstall::done:
            break;
        case PluginInstall::copyFailed:
            copyFailed = true;
            break;
        case PluginInstall::failed:
            return {Failure::pluginInstall, {}};
        }
        return {};
    });
    if (copyFailed && m_listeners.pluginCopyFailed)
        m_listeners.pluginCopyFailed();
    if (result.ok() && m_listeners.added)
        m_listeners.added();
    co_return result;
}

QCoro::Task<PhotoshopSettingManager::Result> PhotoshopSettingManager::modify(int index, const QString &originalPath,
                                                                            PhotoshopItem item)
{
    item.path = item.path.trimmed();
    co_return co_await change([&](PhotoshopSettingConfig &next) -> Result {
        if (!next.photoshops)
            return {Failure::notFound, {}};
        QList<PhotoshopItem> &list = *next.photoshops;
        // Another window may have changed the list since the dialog opened: the entry is the one
        // that still has the path it had then.
        if (index < 0 || index >= list.size() || list[index].path != originalPath) {
            index = -1;
            // The first entry with the old path wins, as the loop stops once index is set. If the
            // dialog opened on index 0 and another window has since added an installation at the
            // front, the entry is found at 1.
            for (qsizetype i = 0; i < list.size() && index < 0; ++i) {
                if (list[i].path == originalPath)
                    index = int(i);
            }
        }
        if (index < 0)
            return {Failure::notFound, {}};
        if (item.path != originalPath) {
            const Result check = checkPath(item.path, next, index);
            if (!check.ok())
                return check;
        }
        const std::optional<PhotoshopItem> derived = formatPSConfig(item, m_environment.os);
        if (!derived)
            return {Failure::refusedPath, {}};
        list[index] = *derived;
        // current_name repeats the current entry's name, so a rename has to update both.
        if (index == next.current_index) {
            next.current_name = derived->name;
            if (installPlugin(*derived) != PluginInstall::done)
                return {Failure::pluginInstall, {}};
        }
        return {};
    });
}

QCoro::Task<PhotoshopSettingManager::Result> PhotoshopSettingManager::remove(int index)
{
    co_return co_await change([&](PhotoshopSettingConfig &next) -> Result {
        if (!next.photoshops || index < 0 || index >= next.photoshops->size())
            return {Failure::notFound, {}};
        QList<PhotoshopItem> &list = *next.photoshops;
        list.removeAt(index);
        // current_index still refers to the list before the removal. With [A, B, C] and C current
        // at 2, removing 0 leaves [B, C], and 1 is still C. Removing the current entry falls back
        // to index 0, with an empty name when nothing is left; removing a later one needs no
        // correction.
        if (index == next.current_index) {
            next.current_index = 0;
            next.current_name = list.isEmpty() ? QString() : list.first().name;
        } else if (index < next.current_index) {
            next.current_index -= 1;
        }
        return {};
    });
}

QCoro::Task<PhotoshopSettingManager::Result> PhotoshopSettingManager::changeCurrentUse(const QString &name, int index)
{
    co_return co_await change([&](PhotoshopSettingConfig &next) -> Result {
        if (!next.photoshops || index < 0 || index >= next.photoshops->size())
            return {Failure::notFound, {}};
        // The name is stored as given and not compared with the entry's own. The plug-in is not
        // installed here; that is left to check8li() and runPhotoShop().
        next.current_index = index;
        next.current_name = name;
        return {};
    });
}

PhotoshopSettingManager::Result PhotoshopSettingManager::check8li()
{
    const std::optional<PhotoshopItem> current = getCurrent();
    if (!current)
        return {Failure::notFound, {}};
    switch (installPlugin(*current)) {
    case PluginInstall::done:
        return {};
    case PluginInstall::copyFailed:
        if (m_listeners.pluginCopyFailed)
            m_listeners.pluginCopyFailed();
        return {};
    case PluginInstall::failed:
        break;
    }
    return {Failure::pluginInstall, {}};
}

std::optional<PhotoshopItem> PhotoshopSettingManager::getCurrent()
{
    if (!initConfig()) {
        LogX::e(QStringLiteral("获取当前ps配置失败"));
        return std::nullopt;
    }
    if (m_config.isEmpty())
        return std::nullopt;
    std::optional<PhotoshopItem> current = m_config.current();
    if (!current)
        LogX::e(QStringLiteral("获取当前ps配置失败"));
    return current;
}

bool PhotoshopSettingManager::isEmptyConfig()
{
    // The result of the load is ignored: after an unreadable file the question is answered from
    // the list held before.
    initConfig();
    return m_config.isEmpty();
}

std::optional<QString> PhotoshopSettingManager::getPathByName(const QString &name) const
{
    // The loop below reads photoshops without testing the optional, so it relies on isEmpty()
    // being true for an unset list. checkPsExist() relies on the same.
    if (m_config.isEmpty())
        return QString();
    for (const PhotoshopItem &item : *m_config.photoshops) {
        if (item.name == name)
            return item.path;
    }
    return std::nullopt;
}

bool PhotoshopSettingManager::checkPsExist(const QString &path) const
{
    if (m_config.isEmpty())
        return false;
    for (const PhotoshopItem &item : *m_config.photoshops) {
        if (item.path == path)
            return true;
    }
    return false;
}

QStringList PhotoshopSettingManager::names() const
{
    QStringList out;
    if (m_config.photoshops) {
        for (const PhotoshopItem &item : *m_config.photoshops)
            out << item.name;
    }
    return out;
}

bool PhotoshopSettingManager::checkDefaultPhotoshop()
{
    // An existing file decides alone: when its list is empty the defaults are not tried, so a user
    // who removed all entries does not get them back.
    if (QFileInfo::exists(filePath())) {
        initConfig();
        if (!m_config.isEmpty()) {
            // True means there is a list to start from, not that Photoshop runs: runPhotoShop()
            // returns early without autoStartPs and hands no outcome back.
            runPhotoShop(m_config);
            return true;
        }
    } else {
        const PhotoshopSettingConfig defaults = defaultConfig();
        if (!defaults.isEmpty()) {
            runPhotoShop(defaults);
            return true;
        }
    }
    LogX::d(QStringLiteral("弹出ps空 配置弹窗"));
    return false;
}

// Trouble with the plug-in does not keep Photoshop from starting: both failures are reported or
// logged, and control still goes on to startPS().
void PhotoshopSettingManager::runPhotoShop(const PhotoshopSettingConfig &config)
{
    if (!m_environment.autoStartPs)
        return;
    const std::optional<PhotoshopItem> current = config.current();
    if (!current)
        return;
    // The plug-in goes into the installation being started, which need not be in this window's
    // list yet (the default list is not stored).
    switch (installPlugin(*current)) {
    case PluginInstall::done:
        break;
    case PluginInstall::copyFailed:
        if (m_listeners.pluginCopyFailed)
            m_listeners.pluginCopyFailed();
        break;
    case PluginInstall::failed:
        LogX::e(QStringLiteral("插件安装失败：") + current->getDir());
        break;
    }
    if (m_cmd)
        m_cmd->startPS(current->path);
}
