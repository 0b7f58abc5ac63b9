/*
 * Keeps the user's hot key set in memory and in its file. Loading goes through parseJson() or
 * damaged(), which leave behind how much of the file could be read; initConfig() uses that to
 * choose between the loaded set and the built-in one, and between writing the file and leaving it
 * alone. The label functions only read the list in memory, so they need initConfig() to have run.
 */
#include "hotkey/hotkey_setting_manager.h"

#include "core/json.h"
#include "core/log_x.h"
#include "core/string_extensions.h"
#include "hotkey/hot_key_enum_extension.h"
#include "hotkey/hotkey_configuration.h"

#include <QFileInfo>

#include <memory>

namespace {

std::unique_ptr<HotkeySettingManager> &windowManager()
{
    static std::unique_ptr<HotkeySettingManager> manager;
    return manager;
}

// The action of earlier versions whose set is replaced whole.
const char16_t renamedAction[] = u"AI艺术字";

} // namespace

// Created on first use and owned by the static pointer; references from here end with
// resetForTests().
HotkeySettingManager &HotkeySettingManager::instance()
{
    auto &manager = windowManager();
    if (!manager) {
        manager = std::make_unique<HotkeySettingManager>(StringExtensions::getNativePath(QStringLiteral("Usr"))
                                                         + QLatin1Char('/') + QString::fromLatin1(fileName));
    }
    return *manager;
}

void HotkeySettingManager::resetForTests()
{
    windowManager().reset();
}

HotkeySettingManager::HotkeySettingManager(const QString &filePath)
    : IDataOperation(filePath)
{
}

QCoro::Task<> HotkeySettingManager::initConfig()
{
    auto repairing = updateIfAsync([this] {
        // Tested first, because saving now would replace the file with a set that lacks the
        // unreadable records. An empty list still gets the built-in set, but in memory only.
        if (m_unreadable || m_skipped > 0) {
            LogX::w(QStringLiteral("快捷键文件有无法读取的内容，保留原文件：") + filePath());
            if (hotkeyList.list.isEmpty())
                hotkeyList = HotkeyConfiguration::getDefault();
            return false;
        }
        const bool renamed = std::any_of(hotkeyList.list.cbegin(), hotkeyList.list.cend(), [](const HotkeyItemEntity &item) {
            return item.name == QString::fromUtf16(renamedAction);
        });
        // A usable set is kept as it is. An empty one, or one with a single record of the renamed
        // action, is replaced whole, which also drops the user's other combinations.
        if (!hotkeyList.list.isEmpty() && !renamed)
            return false;
        hotkeyList = HotkeyConfiguration::getDefault();
        return true;
    });
    co_await repairing;
    // The lock was not had (a hung window holds it): the set of this start is the built-in one.
    if (hotkeyList.list.isEmpty())
        hotkeyList = HotkeyConfiguration::getDefault();
}

QCoro::Task<bool> HotkeySettingManager::add(HotkeyItemEntity item)
{
    // Tasks are awaited from named locals: GCC 12 destroys the temporaries of an awaited
    // expression twice.
    auto saving = updateIfAsync([this, item] {
        // Matched by id: an edited record keeps its place in the list, and an unknown one goes to
        // the front.
        auto same = std::find_if(hotkeyList.list.begin(), hotkeyList.list.end(),
                                 [&item](const HotkeyItemEntity &record) { return record.id == item.id; });
        if (same != hotkeyList.list.end())
            *same = item;
        else
            hotkeyList.list.prepend(item);
        return true;
    });
    const bool saved = co_await saving;
    co_return saved;
}

// Finds the first record with the action's name. The pointer refers into hotkeyList, so it must
// not be kept across a reload or a change of the list.
const HotkeyItemEntity *HotkeySettingManager::promptGenerator() const
{
    const QString name = HotKeyEnumExtension::actionName(HotKeyEnum::prompt_generator);
    for (const HotkeyItemEntity &item : hotkeyList.list) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

bool HotkeySettingManager::getHotKeyisEnable() const
{
    const HotkeyItemEntity *item = promptGenerator();
    return item && item->enable;
}

QString HotkeySettingManager::getHotkeyLabel() const
{
    // Also covers a missing record, so the pointer below is not null.
    if (!getHotKeyisEnable())
        return {};
    const HotkeyItemEntity *item = promptGenerator();
    QString modifiers;
    // Each modifier brings its own plus sign: Ctrl, Alt and Z give "按Ctrl+Alt+Z可快捷打开", and a key
    // without modifiers has no plus.
    for (const QString &label : item->modifiersLabel)
        modifiers += label + QLatin1Char('+');
    return QStringLiteral("按") + modifiers + item->keycodeLabel + QStringLiteral("可快捷打开");
}

void HotkeySettingManager::init()
{
    hotkeyList = HotkeyListEntity::newEntity();
    m_unreadable = false;
    m_skipped = 0;
}

void HotkeySettingManager::damaged()
{
    // Must come before the flag is set below, since init() clears it.
    init();
    // A file that was moved aside (one far too long) leaves nothing to keep for the user: the
    // repair writes the built-in set.
    m_unreadable = QFileInfo::exists(filePath());
}

void HotkeySettingManager::parseJson(const Json &object)
{
    // Reset before parsing, so marks of an earlier load do not linger. If fromJson() throws, the
    // assignment does not happen and the previous list stays.
    m_unreadable = false;
    m_skipped = 0;
    hotkeyList = HotkeyListEntity::fromJson(object, &m_skipped);
}

Json HotkeySettingManager::toJson() const
{
    return hotkeyList.toJson();
}
