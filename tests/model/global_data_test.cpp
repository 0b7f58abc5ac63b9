/*
 * Checks the manager that keeps the user's guide step in global_data.json. Most tests build
 * managers on a file in a temporary folder and compare both the value read and the bytes on disk.
 * A manager reads its file once and then works from memory, so what is written to the file
 * afterwards by others goes unseen.
 */
#include "model/global_data_manager.h"

#include "core/string_extensions.h"

#include "raw_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class GlobalDataTest : public ::testing::Test {
protected:
    // Reset before and after each test, so nothing held by the shared instance passes from one to
    // the next.
    void SetUp() override { GlobalDataManager::resetForTests(); }
    void TearDown() override { GlobalDataManager::resetForTests(); }

    QTemporaryDir dir;
    QString path() const { return dir.path() + "/global_data.json"; }
};

TEST_F(GlobalDataTest, withoutAFileTheGuideStartsAtZeroAndNothingIsWritten)
{
    GlobalDataManager data(path());
    EXPECT_EQ(data.data().cropUserGuide, 0);
    // Checked after data() was called, since reading alone must not create the file.
    EXPECT_FALSE(QFile::exists(path()));

    ASSERT_TRUE(data.setCropUserGuide(1));
    EXPECT_EQ(RawFile::read(path()), R"({"crop_user_guide":1})");
    EXPECT_EQ(GlobalDataManager(path()).data().cropUserGuide, 1);
}

TEST_F(GlobalDataTest, guideStepIsReadLeniently)
{
    struct Case {
        QByteArray content;
        int step;
    };
    // A fraction is cut and not rounded, so 2.9 gives 2; text that is not a number gives 0.
    const Case cases[] = {
        {R"({"crop_user_guide":2})", 2}, {R"({"crop_user_guide":"3"})", 3}, {R"({"crop_user_guide":2.9})", 2},
        {R"({"crop_user_guide":true})", 1}, {R"({"other":4})", 0}, {R"({"crop_user_guide":"two"})", 0},
        {"{}", 0}, {"", 0},
    };
    for (const Case &c : cases) {
        RawFile::write(path(), c.content);
        EXPECT_EQ(GlobalDataManager(path()).data().cropUserGuide, c.step) << c.content.constData();
    }
}

TEST_F(GlobalDataTest, fileIsReadOnceAndEachWindowStoresItsOwnStep)
{
    RawFile::write(path(), R"({"crop_user_guide":1})");
    GlobalDataManager crop(path());
    RawFile::write(path(), R"({"crop_user_guide":5})");
    EXPECT_EQ(crop.data().cropUserGuide, 1) << "not read again";
    // The manager still holds 1 while the file says 5; storing 2 overwrites that 5.
    ASSERT_TRUE(crop.setCropUserGuide(2));
    EXPECT_EQ(RawFile::read(path()), R"({"crop_user_guide":2})");
}

TEST_F(GlobalDataTest, damagedFileIsKeptAsideAndTheDefaultsApply)
{
    RawFile::write(path(), "[1");
    GlobalDataManager data(path());
    EXPECT_EQ(data.data().cropUserGuide, 0);
    // The suffix after "bad-" varies, hence the pattern.
    const QStringList aside = QDir(dir.path()).entryList({"global_data.json.bad-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(RawFile::read(dir.path() + "/" + aside[0]), "[1");
}

TEST_F(GlobalDataTest, windowInstanceUsesTheUserDataFolder)
{
    EXPECT_EQ(GlobalDataManager::instance().filePath(), StringExtensions::getNativePath("Usr") + "/global_data.json");
}

} // namespace
