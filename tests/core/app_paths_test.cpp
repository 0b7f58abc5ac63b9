/*
 * Checks that asking for the data folder leaves it with mode 0700, whether it was absent or
 * already there with wider permissions.
 */
#include "core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The data folder of one case, named by the environment as for a test or the demo.
class DataDirOverride {
public:
    // The old value is read in the initialiser list, before the body overwrites it, so the
    // destructor can put it back.
    explicit DataDirOverride(const QString &path)
        : m_saved(qgetenv("PIXVANE_DATA_DIR"))
    {
        qputenv("PIXVANE_DATA_DIR", path.toLocal8Bit());
    }
    ~DataDirOverride() { qputenv("PIXVANE_DATA_DIR", m_saved); }

private:
    QByteArray m_saved;
};

int modeOf(const QString &path)
{
    struct stat info {};
    // The mask drops the file type bits; -1 matches no real mode, so a missing folder fails the
    // comparison.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

TEST(AppPathsTest, dataFolder_isUserOnly_whetherMadeNowOrFoundOpen)
{
    struct Case {
        const char *name;
        int existingMode; // -1: no folder yet
    };
    const Case cases[] = {
        {"missing", -1}, {"open to the group and others", 0755}, {"writable by all", 0777}, {"already user-only", 0700}};
    for (const Case &c : cases) {
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/support");
        if (c.existingMode >= 0) {
            ASSERT_TRUE(QDir().mkdir(folder));
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(c.existingMode)), 0);
        }
        DataDirOverride data(folder);
        // This call has to come before modeOf(): in the "missing" case it is what makes the
        // folder.
        EXPECT_EQ(AppPaths::applicationSupportDir(), folder) << c.name;
        EXPECT_EQ(modeOf(folder), 0700) << c.name;
    }
}
