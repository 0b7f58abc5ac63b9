// The Photoshop dialogs' view of the installations store and of starting Photoshop, over a real
// store on files in a temporary folder, with the Windows rules; and the dialog of each gate answer.
#include "app/photoshop_setup.h"
#include "app/ps_gate_dialogs.h"

#include "photoshop/cmd_utils.h"
#include "photoshop/photoshop_setting_manager.h"
#include "photoshop/recording_process_runner.h"
#include "support/test_support.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/ps_dialogs.h"
#include "ui/uix.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// Runs the setup object against a store whose files lie in a temporary folder, so adding, listing
// and refusing installations go through real files. SetUp first writes a plug-in file, then builds
// the store, and then the setup on top of it. The store and the setup share one command helper,
// whose runner keeps each call for the tests to read. Messages for the user land in a list instead
// of on a screen.
class PhotoshopSetupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // QFile creates no missing folders, so the folder has to exist before the plug-in file is
        // opened for writing.
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("env"))));
        QFile plugin(folder.filePath(QStringLiteral("env/Pixvane.8li")));
        ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
        plugin.write("plug-in");
        plugin.close();
        PhotoshopSettingManager::Environment environment;
        environment.os = OsFamily::windows;
        environment.envDir = folder.filePath(QStringLiteral("env"));
        // The store gets a raw pointer to the command helper, so the fixture has to keep that
        // helper alive for as long as the store.
        store = std::make_shared<PhotoshopSettingManager>(
            PhotoshopSettingManager::filePathIn(folder.filePath(QStringLiteral("usr"))), environment, cmd.get());
        PhotoshopSetup::Parts parts;
        parts.store = store;
        parts.cmd = cmd;
        parts.os = OsFamily::windows;
        parts.toast = [this](const QString &text) { toasts.append(text); };
        setup = std::make_unique<PhotoshopSetup>(parts);
    }

    // A Photoshop executable in its own installation folder.
    QString install(const QString &version)
    {
        // The folder name doubles as the installation's name: the tests expect the store to list
        // exactly the text passed here.
        const QString dir = folder.filePath(QStringLiteral("Programs/") + version);
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/Photoshop.exe"));
        file.open(QIODevice::WriteOnly);
        file.write("MZ");
        file.close();
        // On a Unix host a newly written file has no execute bit, so it is added for the owner.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return file.fileName();
    }

    // Members are destroyed in reverse order: the setup goes before the store, the store before
    // the helper and runner it uses, and the folder with its files last.
    QTemporaryDir folder;
    RecordingProcessRunner runner;
    std::shared_ptr<CmdUtils> cmd = std::make_shared<CmdUtils>(runner, OsFamily::windows);
    std::shared_ptr<PhotoshopSettingManager> store;
    std::unique_ptr<PhotoshopSetup> setup;
    QStringList toasts;
};

} // namespace

TEST_F(PhotoshopSetupTest, anAddedExecutableBecomesTheCurrentInstallationWithItsPluginFolder)
{
    const QString older = install(QStringLiteral("Adobe Photoshop 2023"));
    const QString newer = install(QStringLiteral("Adobe Photoshop 2024"));
    ASSERT_TRUE(setup->checkExecutable(older).ok);
    ASSERT_TRUE(runTask(setup->addCurrent(older)));
    ASSERT_TRUE(runTask(setup->addCurrent(newer)));

    // The installation added last comes first in the list, and it is also the current one.
    EXPECT_EQ(setup->installationNames(),
              (QStringList{QStringLiteral("Adobe Photoshop 2024"), QStringLiteral("Adobe Photoshop 2023")}));
    EXPECT_EQ(setup->currentName(), QStringLiteral("Adobe Photoshop 2024"));
    EXPECT_EQ(setup->pathByName(QStringLiteral("Adobe Photoshop 2023")), older);
    EXPECT_FALSE(setup->pathByName(QStringLiteral("nobody")).has_value());
    const QString dir = QFileInfo(newer).absolutePath();
    // Cleaning the path drops a trailing slash, so the comparison does not depend on how the
    // folder is written.
    EXPECT_EQ(QDir::cleanPath(setup->currentFolder().value_or(QString())), dir);
    EXPECT_EQ(QDir::cleanPath(setup->pluginFolder().value_or(QString())), dir + QStringLiteral("/Plug-ins"));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/Plug-ins/Pixvane.8li"))) << "the store installs the plug-in";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(PhotoshopSetupTest, aPathThatIsNoPhotoshopIsRefusedWithTheChecksMessage)
{
    const QString other = folder.filePath(QStringLiteral("notepad.exe"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const IPhotoshopSetup::PathCheck check = setup->checkExecutable(other);
    EXPECT_FALSE(check.ok);
    EXPECT_FALSE(runTask(setup->addCurrent(other)));

    EXPECT_TRUE(setup->installationNames().isEmpty());
    EXPECT_FALSE(setup->currentFolder().has_value());
    EXPECT_FALSE(setup->pluginFolder().has_value());
    // One message for two calls: checking and then adding the same bad path must not tell the user
    // twice.
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_FALSE(toasts[0].isEmpty());
}

TEST_F(PhotoshopSetupTest, startingGoesThroughTheProcessRunnerWithoutArguments)
{
    const QString path = install(QStringLiteral("Adobe Photoshop 2024"));
    // The path was never added to the store; starting takes it as given.
    setup->startPs(path);
    ASSERT_EQ(runner.calls.size(), 1);
    EXPECT_EQ(runner.calls[0].program, path);
    EXPECT_TRUE(runner.calls[0].arguments.isEmpty());
    EXPECT_TRUE(runner.calls[0].detached);
}

TEST_F(PhotoshopSetupTest, eachGateAnswerOpensItsDialog)
{
    QWidget window;
    window.resize(800, 800);
    window.show();
    // The lambda refers to the local window, which is declared first and so outlives the UIX.
    auto uix = std::make_shared<UIX>([&window] { return &window; }, nullptr);
    PsDialogs::Collaborators with;
    with.uix = uix;
    // The fixture's unique_ptr owns the setup. The empty deleter lets the dialogs share it without
    // deleting it a second time.
    with.setup = std::shared_ptr<IPhotoshopSetup>(setup.get(), [](IPhotoshopSetup *) {});
    with.os = OsFamily::windows;
    PsDialogs dialogs(with);

    struct Case {
        PsGateDialog answer;
        const char *view;
    };
    const Case cases[] = {
        {PsGateDialog::noPs, "NoPsDialog"},
        {PsGateDialog::psOpen, "PsOpenDialog"},
        {PsGateDialog::psRestart, "PsRestartDialog"},
        {PsGateDialog::pixvaneDownload, "PixvaneDownloadDialog"},
    };
    for (const Case &c : cases) {
        DialogOverlay *overlay = showPsGateDialog(dialogs, c.answer);
        ASSERT_NE(overlay, nullptr) << c.view;
        // The meta object gives the class name at run time, so the overlay's view can be told
        // apart without a cast.
        EXPECT_STREQ(overlay->view()->metaObject()->className(), c.view);
        // Each dialog is dismissed before the next case opens its own.
        overlay->dismiss();
    }
    // An answer that needs no dialog gives no overlay, so callers have to expect null.
    EXPECT_EQ(showPsGateDialog(dialogs, PsGateDialog::none), nullptr);
    TestSupport::settle();
}
