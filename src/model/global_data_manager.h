#pragma once

#include "core/data_operation.h"
#include "model/global_data_entity.h"

#include <QString>

// The file "global_data.json" of the user data folder. Each window reads it once, when the store
// is first used; nothing is written until a value is set.
class GlobalDataManager : public IDataOperation {
public:
    static GlobalDataManager &instance();
    // Forgets the window's store, so that the next instance() reads the file of the data folder
    // in use then (each test case has a data folder of its own).
    static void resetForTests();

    // Reads the file at once; a missing file gives the default values.
    explicit GlobalDataManager(const QString &filePath);

    const GlobalDataEntity &data() const { return m_data; }

    // Stores a new guide step, merged under the file's lock with what other windows wrote.
    bool setCropUserGuide(int step);

protected:
    void init() override;
    void parseJson(const Json &object) override;
    Json toJson() const override;

private:
    GlobalDataEntity m_data;
};
