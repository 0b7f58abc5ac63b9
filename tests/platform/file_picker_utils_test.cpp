/*
 * Checks which paths pass as a Photoshop on Windows, macOS and other systems, and how the single
 * file picker behaves while open. The path rules run against real files in a temporary folder, and
 * the system is passed in as an argument, so the rows for different systems run on one machine.
 * The picker tests start a coroutine that awaits FilePicker::open(), act on the dialog or its
 * window, and wait for the coroutine to end. They share the static isPickerOpen() state, so each
 * has to leave the picker closed for the next one.
 */
#include "platform/file_picker_utils.h"
#include "platform/file_picker.h"

#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using System = FilePickerUtils::System;

// One row of the path table. The toast is empty in the rows that pass and holds the expected
// message in the rows that fail.
struct CheckCase {
    const char *label;
    System system;
    QString path;  // relative to the fixture's folder; empty stays empty
    bool ok;
    QString toast;
    // Typed with blanks around it, as a pasted path often comes.
    bool padded = false;
};

// Each test gets its own folder, filled by SetUp() and removed with the fixture. A fatal failure
// while filling it keeps the test body from running.
class FilePickerUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        touch(QStringLiteral("Photoshop.exe"));
        // Differs from the accepted name in letter case only; the Windows rows expect the
        // upper-case extension to be refused.
        touch(QStringLiteral("photoshop.EXE"));
        touch(QStringLiteral("Adobe Photoshop 2024 Beta.exe"));
        touch(QStringLiteral("notepad.exe"));
        // A plain file with a bundle's name: the macOS row refuses it because a bundle has to be a
        // folder.
        touch(QStringLiteral("Photoshop.app"));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Adobe Photoshop 2024.app")));
        // A folder whose name begins like the program's, so a check that only looks for the name
        // inside the path would wrongly take it.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Photoshop.exe.d")));
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Preview.app")));
        // Stand-ins for Photoshop where there is none, beside other programs and files.
        program(QStringLiteral("bin/ps-sim"));
        program(QStringLiteral("bin/PhotoshopLauncher"));
        program(QStringLiteral("bin/ls"));
        // Same name as bin/ps-sim but without the execute bit, so that bit alone decides between
        // the two rows.
        touch(QStringLiteral("plain/ps-sim"));
        // Folders normally carry the execute bit too, so this one is refused only if the check
        // also asks for a file.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("photoshop")));
    }

    // Creates an empty file and its parent folders. A failed ASSERT here leaves only this helper;
    // the caller goes on, though the test is marked as failed.
    void touch(const QString &name)
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QFileInfo(name).path()));
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The file has to exist before its permissions can be read, so touch() comes first; the
    // owner's execute bit is then added to what is already set.
    void program(const QString &name)
    {
        touch(name);
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
    }

    QTemporaryDir folder;
};

// Every row runs twice, with inMultiWindow false and true, and expects the same answer: that flag
// must not change the result.
TEST_F(FilePickerUtilsTest, checkPSExecutableAcceptsOnlyANewPhotoshopOfTheSystem)
{
    // The Windows and macOS messages are fixed texts, while the `texts` function below answers
    // with a recognisable prefix; a toast taken from the wrong source therefore fails the
    // comparison.
    const QString winTip = QStringLiteral("请选择 Photoshop.exe 应用程序");
    const QString macTip = QStringLiteral("请选择 Photoshop 应用程序");
    const QString missing = QStringLiteral("您选择的文件路径不存在");
    const QString added = QStringLiteral("该版本 Photoshop 已添加过了");
    // Elsewhere the toast is the window's text: where this build's stand-in for Photoshop lies.
    const FilePickerUtils::Texts texts = [](LangKey key) { return QStringLiteral("text of ") + langKeyName(key); };
    const QString otherTip = QStringLiteral("text of select_ps_linux");
    // The rows also fix which refusal wins: an empty path gets the system's tip rather than the
    // message for a missing file, and so does a path of blanks only. An existing, well-named
    // program that is already configured gets the message for a duplicate.
    const CheckCase cases[] = {
        {"windows new", System::windows, "Photoshop.exe", true, {}},
        {"windows longer name", System::windows, "Adobe Photoshop 2024 Beta.exe", true, {}},
        {"windows upper-case extension", System::windows, "photoshop.EXE", false, winTip},
        {"windows other program", System::windows, "notepad.exe", false, winTip},
        {"windows missing", System::windows, "Photoshop 2020.exe", false, missing},
        {"windows folder", System::windows, "Photoshop.exe.d", false, winTip},
        {"windows configured", System::windows, "configured/Photoshop.exe", false, added},
        {"windows empty", System::windows, "", false, winTip},
        {"windows new, blanks around", System::windows, "Photoshop.exe", true, {}, true},
        {"macos bundle", System::macos, "Adobe Photoshop 2024.app", true, {}},
        {"macos bundle with separator", System::macos, "Adobe Photoshop 2024.app/", true, {}},
        {"macos file", System::macos, "Photoshop.app", false, macTip},
        {"macos other bundle", System::macos, "Preview.app", false, macTip},
        {"macos empty", System::macos, "", false, macTip},
        {"other system simulator", System::other, "bin/ps-sim", true, {}},
        {"other system program named for photoshop", System::other, "bin/PhotoshopLauncher", true, {}},
        {"other system other program", System::other, "bin/ls", false, otherTip},
        {"other system simulator not executable", System::other, "plain/ps-sim", false, otherTip},
        {"other system other file", System::other, "notepad.exe", false, otherTip},
        {"other system folder", System::other, "photoshop", false, otherTip},
        {"other system configured", System::other, "configured/ps-sim", false, added},
        {"other system empty", System::other, "", false, otherTip},
        {"other system blanks only", System::other, "", false, otherTip, true},
        {"other system simulator, blanks around", System::other, "bin/ps-sim", true, {}, true},
        {"other system configured, blanks around", System::other, "configured/ps-sim", false, added, true},
        {"other system missing, blanks around", System::other, "ps-sim", false, missing, true},
        {"other system missing", System::other, "ps-sim", false, missing},
    };
    // The configured programs exist and have accepted names, so their rows can fail only through
    // isConfigured.
    touch(QStringLiteral("configured/Photoshop.exe"));
    program(QStringLiteral("configured/ps-sim"));
    const QStringList configured{folder.filePath(QStringLiteral("configured/Photoshop.exe")),
                                 folder.filePath(QStringLiteral("configured/ps-sim"))};
    // Compares whole strings, so the configured row with blanks around it gets its message only if
    // the path is trimmed before this is asked.
    const FilePickerUtils::IsConfigured isConfigured = [&](const QString &path) { return configured.contains(path); };

    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Joining an empty name to the folder would give the folder's own path, so the empty case
        // is kept apart.
        const QString named = c.path.isEmpty() ? QString() : folder.filePath(c.path);
        const QString path = c.padded ? QStringLiteral("  ") + named + QStringLiteral(" \t") : named;
        for (const bool inMultiWindow : {false, true}) {
            const FilePickerUtils::Check check = FilePickerUtils::checkPSExecutable(path, isConfigured, inMultiWindow, c.system, texts);
            EXPECT_EQ(check.ok, c.ok);
            EXPECT_EQ(check.toast, c.toast);
        }
    }
}

// While one picker is open, a second open() must answer nullopt without showing a dialog, and the
// first must still deliver its file.
TEST_F(FilePickerUtilsTest, aSecondPickerWhileOneIsOpenAnswersNothingAtOnce)
{
    // A starting value that is neither nullopt nor a real path, so the final comparison shows that
    // the coroutine really assigned a result.
    std::optional<QString> first = QStringLiteral("unset");
    bool firstDone = false;
    // The captures live in this lambda object, not in the coroutine, so `waiter` has to stay in
    // scope until the coroutine has finished.
    auto waiter = [&]() -> QCoro::Task<> {
        first = co_await FilePicker::open();
        firstDone = true;
    };
    // The task runs at once up to its first suspension, which is why the picker already counts as
    // open on the next line.
    auto running = waiter();
    ASSERT_TRUE(FilePicker::isPickerOpen());
    QFileDialog *dialog = nullptr;
    // open() hands back only the chosen path, so the dialog has to be found among the
    // application's top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *picker = qobject_cast<QFileDialog *>(widget))
            dialog = picker;
    }
    ASSERT_NE(dialog, nullptr);

    EXPECT_EQ(TestSupport::runTask(FilePicker::open(), 1000), std::nullopt);
    // Only visible dialogs count, and exactly one may be left: the first.
    int pickers = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        pickers += qobject_cast<QFileDialog *>(widget) && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(pickers, 1);

    dialog->selectFile(folder.filePath(QStringLiteral("Photoshop.exe")));
    // QFileDialog makes done() protected; the cast reaches the public one of QDialog, and the
    // virtual call still runs the file dialog's own version.
    static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return firstDone; }));
    EXPECT_EQ(first, folder.filePath(QStringLiteral("Photoshop.exe")));
    EXPECT_FALSE(FilePicker::isPickerOpen());
}

// If the open state survived the window, later calls would be answered like the second picker
// above, and no file could be chosen again.
TEST_F(FilePickerUtilsTest, aPickerClosedWithItsWindowFreesThePicker)
{
    auto window = std::make_unique<QWidget>();
    std::optional<QString> chosen = QStringLiteral("unset");
    bool done = false;
    auto waiter = [&]() -> QCoro::Task<> {
        chosen = co_await FilePicker::open(window.get());
        done = true;
    };
    auto running = waiter();
    ASSERT_TRUE(FilePicker::isPickerOpen());
    // Destroys the parent while the coroutine is still waiting; it has to resume with nullopt
    // rather than wait for a dialog that is gone.
    window.reset();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
    EXPECT_EQ(chosen, std::nullopt);
    EXPECT_FALSE(FilePicker::isPickerOpen());
}

} // namespace
