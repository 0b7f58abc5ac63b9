/*
 * Checks a secret store kept in one file. Two store objects on the same path see each other's
 * writes and removals, the file grants rights to its owner alone, and a file that cannot be parsed
 * reads as empty until a write replaces it.
 */
#include "net/file_secret_store.h"

#include "core/app_paths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(FileSecretStoreTest, secretsLiveInAUserOnlyFileSharedByWindows)
{
    const QString path = AppPaths::applicationSupportDir() + QStringLiteral("/secrets-test.json");
    // A file left by an earlier run would let the first read find a token.
    QFile::remove(path);
    FileSecretStore main(path);
    FileSecretStore toolWindow(path);

    EXPECT_FALSE(main.read(QStringLiteral("login_token")).has_value());
    EXPECT_TRUE(main.write(QStringLiteral("login_token"), QStringLiteral("tok-1")));
    EXPECT_TRUE(toolWindow.write(QStringLiteral("cdn_token"), QStringLiteral("cdn-1")));
    EXPECT_EQ(toolWindow.read(QStringLiteral("login_token")), QStringLiteral("tok-1"));
    EXPECT_EQ(main.read(QStringLiteral("cdn_token")), QStringLiteral("cdn-1"));
    // Qt reports the owner's rights again as those of the current user, hence both pairs; the
    // exact match leaves no bit for group or others.
    EXPECT_EQ(QFile(path).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    EXPECT_TRUE(main.remove(QStringLiteral("login_token")));
    // Removing a key that is already gone still succeeds.
    EXPECT_TRUE(main.remove(QStringLiteral("login_token")));
    EXPECT_FALSE(toolWindow.read(QStringLiteral("login_token")).has_value());
    EXPECT_EQ(toolWindow.read(QStringLiteral("cdn_token")), QStringLiteral("cdn-1"));
}

TEST(FileSecretStoreTest, aDamagedFileReadsAsEmptyAndIsReplacedOnWrite)
{
    const QString path = AppPaths::applicationSupportDir() + QStringLiteral("/secrets-damaged.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{broken");
    file.close();
    FileSecretStore store(path);
    EXPECT_FALSE(store.read(QStringLiteral("login_token")).has_value());
    EXPECT_TRUE(store.write(QStringLiteral("login_token"), QStringLiteral("tok-2")));
    EXPECT_EQ(store.read(QStringLiteral("login_token")), QStringLiteral("tok-2"));
}

} // namespace
