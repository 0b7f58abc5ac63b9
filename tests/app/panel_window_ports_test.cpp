// What the generation panel asks of its window: the main window's show and minimise, the save
// dialog of a result tile and the panel's toasts.
#include "support/test_support.h"

#include "app/panel_window_ports.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Moves the user's home (and with it the pictures folder) and the downloads folder for a while.
class FoldersScope {
public:
    FoldersScope(const QString &home, const QString &downloads)
        : m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME"))
        , m_downloads(qgetenv("PIXVANE_DOWNLOAD_DIR"))
    {
        qputenv("HOME", home.toUtf8());
        // No user-dirs.dirs there: the pictures folder is the home's "Pictures".
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("PIXVANE_DOWNLOAD_DIR", downloads.toUtf8());
    }
    ~FoldersScope()
    {
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
        qputenv("PIXVANE_DOWNLOAD_DIR", m_downloads);
    }

private:
    QByteArray m_home, m_config, m_downloads;
};

// The save dialog the chooser opens over `window`, once it shows.
QFileDialog *shownSaveDialog(QWidget &window)
{
    QFileDialog *dialog = nullptr;
    TestSupport::waitUntil([&] {
        dialog = window.findChild<QFileDialog *>(QStringLiteral("saveDialog"));
        return dialog && dialog->isVisible();
    });
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

} // namespace

// The save dialog opens in the user's pictures folder, else the downloads folder, never in the
// program's working folder; it is dark like the program, window-modal, and its answer is awaited
// (the caller's coroutine waits, the event loop runs on).
TEST(SavePathChooserTest, opensInThePicturesElseTheDownloadsFolder_darkAndAwaited)
{
    QTemporaryDir home;
    const QString downloads = home.filePath(QStringLiteral("demo-downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    FoldersScope folders(home.path(), downloads);
    QWidget window;
    window.resize(350, 672);
    window.show();
    QtSavePathChooser chooser([&window] { return &window; });

    for (const bool pictures : {false, true}) {
        SCOPED_TRACE(pictures);
        if (pictures) {
            ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Pictures"))));
        }
        const QString expected = QDir::cleanPath(pictures ? home.filePath(QStringLiteral("Pictures")) : downloads);
        EXPECT_EQ(SaveFileDialog::startFolder(), expected);

        std::optional<std::optional<QString>> answer;
        auto asking = [&]() -> QCoro::Task<> { answer = co_await chooser.choose(QStringLiteral("pixvane_7.png")); };
        auto running = asking();
        QFileDialog *dialog = shownSaveDialog(window);
        ASSERT_TRUE(dialog);
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(QDir::cleanPath(dialog->directory().absolutePath()), expected);
        EXPECT_LT(dialog->palette().color(QPalette::Window).lightness(), 80);
        EXPECT_GT(dialog->palette().color(QPalette::WindowText).lightness(), 200);
        const QString chosen = QDir(expected).filePath(QStringLiteral("pixvane_7.png"));
        if (pictures) {
            dialog->selectFile(chosen);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, pictures ? std::optional<QString>(chosen) : std::nullopt);
    }
}

// Qt's own save dialog speaks the interface language: its title and buttons are Chinese in a
// Chinese window, and follow a switch of the language while it is open.
TEST(SavePathChooserTest, speaksTheInterfaceLanguage_andSwitchesWithIt_whileOpen)
{
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    TestSupport::runTask(texts->reloadLang(QStringLiteral("zh_CN")));
    QWidget window;
    window.resize(350, 672);
    window.show();
    QtSavePathChooser chooser([&window] { return &window; });
    std::optional<std::optional<QString>> answer;
    auto asking = [&]() -> QCoro::Task<> { answer = co_await chooser.choose(QStringLiteral("pixvane_7.png")); };
    auto running = asking();
    QFileDialog *dialog = shownSaveDialog(window);
    ASSERT_TRUE(dialog);
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    ASSERT_TRUE(buttons);
    const auto shows = [&](const char *title, const char *cancel, const char *save) {
        TestSupport::drainEvents();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(title));
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8(cancel));
        // Qt names it with or without its mnemonic ("保存(&S)") depending on who set it last.
        EXPECT_TRUE(buttons->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')).startsWith(QString::fromUtf8(save)))
            << buttons->button(QDialogButtonBox::Save)->text().toStdString();
    };
    {
        SCOPED_TRACE("zh_CN");
        shows("另存为", "取消", "保存");
    }
    for (const auto &[lang, title, cancel, save] : {std::tuple{"en_US", "Save As", "Cancel", "Save"},
                                                    std::tuple{"zh_HK", "另存新檔", "取消", "儲存"},
                                                    std::tuple{"zh_CN", "另存为", "取消", "保存"}}) {
        SCOPED_TRACE(lang);
        TestSupport::runTask(texts->reloadLang(QString::fromLatin1(lang)));
        shows(title, cancel, save);
    }
    dialog->reject();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answer.has_value(); }));
    // Qt's texts go back to English for the cases after this one.
    TestSupport::runTask(texts->reloadLang(QStringLiteral("en_US")));
}

// The show/minimise hot key's second press: a minimised main window comes back, and a minimised
// window counts as one without the focus.
TEST(PanelFleetWindowsTest, focusBringsAMinimisedWindowBack_whichHadNoFocus)
{
    QWidget window;
    window.resize(350, 672);
    window.show();
    PanelFleetWindows windows([&window] { return &window; });
    windows.minimize();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return windows.isMinimized(); }));
    EXPECT_FALSE(windows.hasFocus());
    windows.focus();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !windows.isMinimized() && window.isVisible(); }));
}

// The panel's two toasts reach the window where they belong: the insert's in the middle, a result
// tile's save at the bottom.
TEST(PanelUixDialogsTest, theCentredToastShowsInTheMiddle_andTheBottomToastAtTheBottom)
{
    QWidget window;
    window.resize(350, 672);
    window.show();
    auto uix = std::make_shared<UIX>([&window] { return &window; }, nullptr);
    PanelUixDialogs dialogs(uix, nullptr);

    dialogs.bottomToast(QStringLiteral("saved"));
    ASSERT_NE(uix->shownToast(), nullptr);
    EXPECT_EQ(uix->shownToast()->message(), QStringLiteral("saved"));
    EXPECT_EQ(uix->shownToast()->position(), ToastView::Position::bottom);

    dialogs.toast(QStringLiteral("inserting"));
    ASSERT_NE(uix->shownToast(), nullptr);
    EXPECT_EQ(uix->shownToast()->message(), QStringLiteral("inserting"));
    EXPECT_EQ(uix->shownToast()->position(), ToastView::Position::centre);
}
