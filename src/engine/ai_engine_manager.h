#pragma once

#include "core/data_operation.h"
#include "engine/ai_engine_list_entity.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The engine list "ai_cfg.json" of the user data folder and its current engine. Every window has
// its own store on the one file: the engine list window makes an entry current, the connection
// dialog adds and deletes entries, and every generating window asks for the current entry when
// it gains the focus.
//
// Each change is made on the newest file under its lock (reload, change, save), so one window's
// change never undoes another's; entries are matched by id. A damaged file is moved aside and
// the list starts again from the trial engine, which is written at the next change or look-up,
// so the program always starts with an engine.
//
// After every write a non-empty list has exactly one current entry.
class AIEngineManager : public IDataOperation {
public:
    static constexpr const char *serviceName = "AIEngineManager";

    // "ai_cfg.json" in the user data folder `usrPath`.
    static QString filePathIn(const QString &usrPath);

    explicit AIEngineManager(const QString &filePath);

    // The list as last read or changed, in display order.
    const QList<AIEngineItemEntity> &list() const { return m_data.list; }

    // The current entry after a reload; nothing when the list has none. A "private" entry is
    // taken out of the list on the way (one per call; the current entry then is the new head),
    // since such entries are kept for no engine of this program.
    QCoro::Task<std::optional<AIEngineItemEntity>> getCurrent();

    // Stores `entity` (in place of the entry with its id, else at the head) as the only current
    // entry. False when the file could not be changed (logged).
    QCoro::Task<bool> add(AIEngineItemEntity entity);

    // Makes the entry with the entity's id the only current one. False when it already was, or
    // when the list holds no entry with that id (nothing is written then).
    QCoro::Task<bool> use(AIEngineItemEntity entity);

    // Replaces the entry with the entity's id; an unknown id changes and writes nothing. False
    // only when the file could not be changed.
    QCoro::Task<bool> modify(AIEngineItemEntity entity);

    // Removes the entry with the entity's id; when that left the list without a current entry,
    // the new head becomes current. The last entry's removal writes an empty list.
    QCoro::Task<bool> del(AIEngineItemEntity entity);

    // Puts the cloud trial engine at the head of the list, current, when no entry has its id.
    QCoro::Task<bool> createTrialEngine();

    // Whether an entry of the list as loaded connects to the service `host` names (the same
    // origin, however it is written: EngineHost::sameService); never for an empty host.
    bool checkExist(const QString &host) const;

protected:
    // A missing or empty file leaves the list as it is.
    void init() override {}
    void damaged() override;
    void parseJson(const Json &object) override;
    Json toJson() const override;

private:
    // Runs `change` on the newest list under the file's lock and saves when it changed the list
    // or a damaged file is still to be replaced.
    QCoro::Task<bool> change(std::function<bool()> change);
    qsizetype indexOf(const QString &id) const;
    void resetState();
    void selectFirstUse();

    AIEngineListEntity m_data;
    bool m_replaceDamaged = false;
};
