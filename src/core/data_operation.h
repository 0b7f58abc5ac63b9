#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The save-and-load contract of every JSON store in the user data folder. A store supplies its
// empty state, its reader and its writer; the file handling lives here only.
//
// Several windows share these files, so a store that changes data calls update(): under the
// file's lock it reloads the newest file, applies the change and saves, and no window's change is
// lost to another's. A lock whose writer died is taken at once; a live holder is waited for, and
// when the wait runs out the change is not made, the call answers false and the log says so.
class IDataOperation {
public:
    explicit IDataOperation(QString filePath = {});
    virtual ~IDataOperation() = default;

    bool loaded() const { return m_loaded; }
    const QString &filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

    // Writes the whole store; true when the file was written.
    bool saveToFile();

    // Reads the file unless it was read before and no reload is asked. False when the file gave
    // nothing (missing, empty, {} or damaged) and the store was reset by init(). A damaged file is
    // moved aside first, so the next save cannot overwrite what the user had.
    bool loadFromFile(bool reload = false);

    // Reload, change, save: all under the file's lock. False when the lock could not be had (the
    // change is then not made) or the save failed.
    bool update(const std::function<void()> &change);

    // Like update(), but saves only when `change` answers true (it found something to change).
    // True when nothing needed saving or the save succeeded.
    bool updateIf(const std::function<bool()> &change);

    // updateIf() for coroutines: waiting for another window's lock leaves the UI thread free.
    QCoro::Task<bool> updateIfAsync(std::function<bool()> change);

protected:
    virtual void init() = 0;
    // After a damaged file was moved aside: the state the store starts again from. The empty
    // state unless a store has a better one (the engine list puts its trial engine back).
    virtual void damaged() { init(); }
    // Whether a damaged file stays where it is (for the user to mend) instead of being moved aside.
    // A store that keeps it must never save over it unasked. A file longer than maxFileSize() is
    // moved aside all the same: nobody mends that by hand.
    virtual bool keepsDamagedFile() const { return false; }
    // The longest file the store reads; a longer one is damaged, and is not read. A store that
    // keeps a bounded list answers a bound far above what that list takes.
    virtual qint64 maxFileSize() const;
    virtual void parseJson(const Json &object) = 0;
    virtual Json toJson() const = 0;

private:
    bool changeLocked(const std::function<bool()> &change);
    bool readLocked();
    bool writeLocked();

    bool m_loaded = false;
    QString m_filePath;
};
