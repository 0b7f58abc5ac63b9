/*
 * Exercises the storage behind the asset manager on real files below the test data folder: its
 * fixed folders, text files, downloads and recursive copies. Most calls are tasks run to their
 * result through drive, and they report failure in that result, as false or an empty optional. The
 * folder copy is a plain call that throws instead. Downloads are served by the fixture's cdn, and
 * failures are also checked against the captured log and the toaster.
 */
#include "net_fixture.h"

#include "net/assets_manager.h"

#include <QDir>
#include <QFile>

namespace {

class AssetsManagerTest : public NetFixture {
protected:
    CDNOss &storage() { return assets->storage(); }
    QString root() const { return TestSupport::dataDir(); }
};

TEST_F(AssetsManagerTest, foldersLieInTheApplicationSupportFolder)
{
    EXPECT_EQ(assets->usrPath(), root() + QStringLiteral("/Usr"));
    EXPECT_EQ(storage().downloadPath(), root() + QStringLiteral("/Download"));
    EXPECT_TRUE(QDir(root() + QStringLiteral("/Usr")).exists());
    EXPECT_TRUE(QDir(root() + QStringLiteral("/Download")).exists());
}

TEST_F(AssetsManagerTest, textFilesAreWrittenReadAndDeleted)
{
    const QString dir = root() + QStringLiteral("/a/b");
    // Neither the file nor its folder exists yet. A missing file is an ordinary answer, an empty
    // optional, and must not be logged as a read failure.
    EXPECT_EQ(drive(storage().readFromLocal(dir + QStringLiteral("/cfg.json"))), std::nullopt);
    EXPECT_FALSE(capturedLog().contains(QStringLiteral("文件读取失败")));

    // The write has to create both missing levels, a and b, itself. The non-ASCII key shows that
    // the text survives the round trip.
    EXPECT_TRUE(drive(storage().writeStringToLocal(dir, QStringLiteral("cfg.json"), QStringLiteral("{\"引擎\":1}"))));
    EXPECT_EQ(drive(storage().readFromLocal(dir + QStringLiteral("/cfg.json"))), QStringLiteral("{\"引擎\":1}"));
    EXPECT_TRUE(drive(storage().writeStringToLocal(dir, QStringLiteral("empty.txt"), QString())));
    // An empty file reads as an empty string inside a filled optional; the empty optional of a
    // missing file would not compare equal to it.
    EXPECT_EQ(drive(storage().readFromLocal(dir + QStringLiteral("/empty.txt"))), QString());

    EXPECT_TRUE(drive(storage().deleteFile(dir + QStringLiteral("/cfg.json"))));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/cfg.json")));
    // Deleting a file that is already gone counts as success, so callers need not check first.
    EXPECT_TRUE(drive(storage().deleteFile(dir + QStringLiteral("/cfg.json"))));

    // A folder in the way of the file: the write fails and says where.
    QDir().mkpath(dir + QStringLiteral("/taken"));
    EXPECT_FALSE(drive(storage().writeStringToLocal(dir, QStringLiteral("taken"), QStringLiteral("x"))));
    EXPECT_TRUE(capturedLog().contains(QStringLiteral("文件写入失败：") + dir + QStringLiteral("/taken | e = ")));
}

TEST_F(AssetsManagerTest, downloadsCreateTheirFolderAndFailOnAMissingFile)
{
    // The explicit length covers the byte 89 and the eleven characters after it, 12 in all.
    cdn->addFile(QStringLiteral("out/ai.png"), QByteArray("\x89PNG picture", 12));
    const QString dir = root() + QStringLiteral("/export/1700000000000");

    // Nothing has made this folder beforehand; the download must create it along with its parent.
    EXPECT_TRUE(drive(storage().downloadFile(cdn->url(QStringLiteral("out/ai.png")), dir, QStringLiteral("temp_ai.png"))));
    QFile file(dir + QStringLiteral("/temp_ai.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x89PNG picture", 12));

    // This name was never added to the cdn. The failure shows only in the result: no file is left
    // under the target name and no toast is raised.
    EXPECT_FALSE(drive(storage().downloadFile(cdn->url(QStringLiteral("missing.png")), dir, QStringLiteral("m.png"))));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/m.png")));
    EXPECT_TRUE(toaster->keys.isEmpty());
}

TEST_F(AssetsManagerTest, foldersAreCopiedWithTheirSubFolders)
{
    const QString source = root() + QStringLiteral("/export/1");
    QDir().mkpath(source + QStringLiteral("/sub"));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        // The file is closed when the lambda returns, so the bytes are on disk before the copy
        // starts.
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    write(source + QStringLiteral("/config.json"), "{}");
    write(source + QStringLiteral("/sub/mask.jpg"), "mask");
    const QString target = root() + QStringLiteral("/export/2");
    QDir().mkpath(target);
    // The target already holds an older config.json, so the copy must replace it and not merely
    // fill in what is absent. QFile::copy alone refuses to overwrite.
    write(target + QStringLiteral("/config.json"), "old");

    storage().copyFolderSync(source, target);

    QFile config(target + QStringLiteral("/config.json"));
    QFile mask(target + QStringLiteral("/sub/mask.jpg"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly) && mask.open(QIODevice::ReadOnly));
    EXPECT_EQ(config.readAll(), "{}");
    EXPECT_EQ(mask.readAll(), "mask");
    // The source is valid here, so the exception comes from the target: /proc lets nobody create a
    // folder, not even root.
    EXPECT_THROW(storage().copyFolderSync(source, QStringLiteral("/proc/pixvane-cannot-write-here")), std::runtime_error);
}

} // namespace
