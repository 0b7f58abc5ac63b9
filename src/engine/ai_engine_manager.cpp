/*
 * Keeps the engine list in memory and edits it through callbacks handed to change(), whose result
 * says whether the list has to be saved. The callbacks look entries up by id inside the update,
 * because positions may differ once the file has been reloaded. Those that move the current mark
 * first clear it everywhere with resetState and then set it on one entry. list() and checkExist
 * read the copy in memory without reloading it.
 */
#include "engine/ai_engine_manager.h"

#include "core/json.h"
#include "core/log_x.h"
#include "engine/ai_engine_kind.h"
#include "engine/engine_host.h"

#include <algorithm>

namespace {

AIEngineItemEntity trialEngine()
{
    return AIEngineItemEntity::newDefEntity(true, AIEngineKindExtension::name(AIEngineKind::server),
                                            QString::fromLatin1(AIEngineItemEntity::trialId));
}

} // namespace

QString AIEngineManager::filePathIn(const QString &usrPath)
{
    return usrPath + QStringLiteral("/ai_cfg.json");
}

AIEngineManager::AIEngineManager(const QString &filePath)
    : IDataOperation(filePath)
{
}

// The flag makes the next change() save even if its callback changes nothing, so the restored
// trial entry reaches the file.
void AIEngineManager::damaged()
{
    m_data.list = {trialEngine()};
    m_replaceDamaged = true;
    LogX::w(QStringLiteral("引擎列表已损坏，已恢复为试用引擎"));
}

void AIEngineManager::parseJson(const Json &object)
{
    m_data = AIEngineListEntity::fromJson(object);
}

Json AIEngineManager::toJson() const
{
    return m_data.toMap();
}

QCoro::Task<bool> AIEngineManager::change(std::function<bool()> change)
{
    auto changing = updateIfAsync([this, change = std::move(change)] {
        // The callback runs before the flag is combined with its result, so it is called even when
        // a save is already due.
        const bool changed = change();
        const bool save = changed || m_replaceDamaged;
        m_replaceDamaged = false;
        return save;
    });
    co_return co_await changing;
}

// Gives the position of the first entry with that id, or -1 when there is none.
qsizetype AIEngineManager::indexOf(const QString &id) const
{
    const auto it = std::find_if(m_data.list.cbegin(), m_data.list.cend(),
                                 [&](const AIEngineItemEntity &item) { return item.id == id; });
    return it == m_data.list.cend() ? -1 : it - m_data.list.cbegin();
}

// Leaves the list without a current entry, so a caller has to mark one before its callback ends.
void AIEngineManager::resetState()
{
    for (AIEngineItemEntity &item : m_data.list)
        item.curUse = false;
}

void AIEngineManager::selectFirstUse()
{
    if (!m_data.list.isEmpty())
        m_data.list.first().curUse = true;
}

QCoro::Task<std::optional<AIEngineItemEntity>> AIEngineManager::getCurrent()
{
    auto purging = change([this] {
        const auto privateEntry = std::find_if(m_data.list.begin(), m_data.list.end(), [](const AIEngineItemEntity &item) {
            return item.engine == AIEngineKindExtension::name(AIEngineKind::private_server);
        });
        if (privateEntry == m_data.list.end())
            return false;
        m_data.list.erase(privateEntry);
        // A list of that entry alone stays in the file as it was: nothing is left to make current,
        // the window shows that it has no engine, and the next look-up finds the same.
        if (m_data.list.isEmpty())
            return false;
        // The head becomes current even if another entry was: from A, private, B with B current,
        // the result is A current and B not.
        resetState();
        selectFirstUse();
        return true;
    });
    co_await purging;
    for (const AIEngineItemEntity &item : m_data.list) {
        if (item.curUse)
            co_return item;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> AIEngineManager::add(AIEngineItemEntity entity)
{
    auto adding = change([this, entity]() mutable {
        resetState();
        entity.curUse = true;
        // A known id keeps its place in the list; only a new one goes to the head.
        const qsizetype index = indexOf(entity.id);
        if (index < 0)
            m_data.list.prepend(entity);
        else
            m_data.list[index] = entity;
        return true;
    });
    co_return co_await adding;
}

QCoro::Task<bool> AIEngineManager::use(AIEngineItemEntity entity)
{
    // The update's own result does not tell whether this callback switched anything, so that is
    // recorded separately. The callback may hold references to this local and to the entity
    // because both live in the coroutine frame until the wait is over.
    bool changed = false;
    auto switching = change([&]() {
        const qsizetype index = indexOf(entity.id);
        if (index < 0 || m_data.list[index].curUse)
            return false;
        resetState();
        entity.curUse = true;
        // The whole stored entry is replaced by the caller's copy, not just its current mark.
        m_data.list[index] = entity;
        changed = true;
        return true;
    });
    const bool written = co_await switching;
    co_return changed && written;
}

QCoro::Task<bool> AIEngineManager::modify(AIEngineItemEntity entity)
{
    auto modifying = change([&]() {
        const qsizetype index = indexOf(entity.id);
        if (index < 0)
            return false;
        m_data.list[index] = entity;
        return true;
    });
    co_return co_await modifying;
}

QCoro::Task<bool> AIEngineManager::del(AIEngineItemEntity entity)
{
    auto deleting = change([&]() {
        const qsizetype index = indexOf(entity.id);
        if (index < 0)
            return false;
        m_data.list.removeAt(index);
        // Deleting an entry that was not current leaves the current one alone. For an emptied list
        // the test is true as well, and selectFirstUse then does nothing.
        if (std::none_of(m_data.list.cbegin(), m_data.list.cend(), [](const AIEngineItemEntity &item) { return item.curUse; }))
            selectFirstUse();
        return true;
    });
    co_return co_await deleting;
}

QCoro::Task<bool> AIEngineManager::createTrialEngine()
{
    auto creating = change([this]() {
        // An existing trial entry is left as it is, even when another entry is current.
        if (indexOf(QString::fromLatin1(AIEngineItemEntity::trialId)) >= 0)
            return false;
        resetState();
        m_data.list.prepend(trialEngine());
        return true;
    });
    co_return co_await creating;
}

bool AIEngineManager::checkExist(const QString &host) const
{
    return std::any_of(m_data.list.cbegin(), m_data.list.cend(), [&](const AIEngineItemEntity &item) {
        return EngineHost::sameService(item.connectionHost(), host);
    });
}
