/*
 * Shows the Photoshop and upgrade dialogs as static samples inside a page, and also through
 * buttons that open them over the window. Real dialog and logic classes are used; the difference
 * lies in what they are given, namely a fake setup object and a made-up version. Each section is a
 * name with a builder that runs when the page is wanted. The fake setup is shared by the embedded
 * dialogs, the download logic and the opener buttons, so it has to outlive them all.
 */
#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "core/i18n.h"
#include "net/file_download.h"
#include "net/netx.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/progress_pill.h"
#include "ui/dialogs/app_upgrade_dialog.h"
#include "ui/dialogs/app_upgrade_logic.h"
#include "ui/dialogs/i_photoshop_setup.h"
#include "ui/dialogs/no_ps_dialog.h"
#include "ui/dialogs/pixvane_download_dialog.h"
#include "ui/dialogs/plugin_download_logic.h"
#include "ui/dialogs/ps_dialogs.h"
#include "ui/dialogs/ps_open_dialog.h"
#include "ui/dialogs/ps_restart_dialog.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QGridLayout>

namespace {

// Two made-up installations; nothing is stored, started or downloaded.
class GallerySetup : public IPhotoshopSetup {
public:
    // Fails for whatever path is given, with a message that explains why, so no choice gets past
    // the check.
    PathCheck checkExecutable(const QString &) override { return {false, QStringLiteral("gallery: nothing is stored")}; }
    // Contains no co_await, so the task finishes with false without ever suspending. The other
    // coroutines here work the same way.
    QCoro::Task<bool> addCurrent(QString) override { co_return false; }
    void startPs(const QString &) override {}
    QStringList installationNames() override
    {
        return {QStringLiteral("Adobe Photoshop 2024"), QStringLiteral("Adobe Photoshop 2023")};
    }
    // Has to be one of installationNames(), so that the current entry can be found in the list.
    QString currentName() override { return QStringLiteral("Adobe Photoshop 2024"); }
    // The names have no paths behind them: a lookup comes back empty even for the two listed
    // above.
    std::optional<QString> pathByName(const QString &) override { return std::nullopt; }
    std::optional<QString> currentFolder() override { return std::nullopt; }
    std::optional<QString> pluginFolder() override { return std::nullopt; }
    QCoro::Task<int> macCpuType() override { co_return -1; }
    DownloadExtUrl pluginAddresses() override { return {}; }
    std::optional<QString> pluginMd5() override { return std::nullopt; }
    void openFolder(const QString &) override {}
    QCoro::Task<std::optional<QString>> pickFile() override { co_return std::nullopt; }
};

// `forceUpdate` is passed through unchanged; the samples use 0 for an optional update and 1 for a
// forced one.
NewVersionEntity sampleVersion(int forceUpdate)
{
    NewVersionEntity entity;
    entity.title = QStringLiteral("Pixvane 2.1.0");
    entity.infoCode = QStringLiteral("Faster generation, a new style library and fixes.");
    entity.cancelText = QStringLiteral("Later");
    entity.confirmText = QStringLiteral("Update now");
    entity.completeText = QStringLiteral("Install");
    // Not https: a download is refused at once, which shows the failure state.
    entity.url = QStringLiteral("http://updates.invalid/PixvaneSetup-2.1.0.exe");
    entity.md5 = QStringLiteral("00000000000000000000000000000000");
    entity.forceUpdate = forceUpdate;
    return entity;
}

AppUpgradeDialog *upgradeDialog(const DialogTexts &texts, int forceUpdate, bool failed)
{
    AppUpgradeLogic::Collaborators with;
    with.makeDownload = FileDownload::maker(NetX());
    with.os = currentOsFamily();
    auto *logic = new AppUpgradeLogic(sampleVersion(forceUpdate), with);
    // Confirming starts the download, and the sample's address gets it refused. This comes before
    // the dialog is created, so the dialog is built on a logic object that has already been
    // confirmed.
    if (failed)
        logic->confirm();
    return new AppUpgradeDialog(logic, texts, {});
}

// Owned by the gallery's page, as a window owns its download.
PluginDownloadLogic *pluginLogic(IPhotoshopSetup *setup, OsFamily os, QObject *owner)
{
    PluginDownloadLogic::Collaborators with;
    with.makeDownload = FileDownload::maker(NetX());
    with.setup = setup;
    // Passed in rather than taken from the running system, so both platforms' dialogs can be shown
    // side by side on either one.
    with.os = os;
    return new PluginDownloadLogic(with, owner);
}

} // namespace

GallerySection galleryPsDialogs()
{
    return {QStringLiteral("Photoshop dialogs"), [](const GalleryContext &context) -> QWidget * {
                // Static because dialogs and logic objects keep using it after this builder
                // returns. It holds no data, so building the page again can share it.
                static GallerySetup setup;
                const DialogTexts texts = context.dialogs->texts();
                auto *page = new GalleryPage;
                // The empty braces are callbacks left unset; these copies are there to be looked
                // at.
                page->addRow(QStringLiteral("NoPsDialog, PsOpenDialog and PsRestartDialog, as drawn inside the mask"),
                             {new NoPsDialog(setup, texts, {}, {}, {}), new PsOpenDialog(setup, texts, {}, {}),
                              new PsRestartDialog(texts, {}, {})});
                // The page is passed as the owner of both logic objects, so it must be created
                // before this row.
                page->addRow(QStringLiteral("PixvaneDownloadDialog on Windows and on macOS"),
                             {new PixvaneDownloadDialog(pluginLogic(&setup, OsFamily::windows, page), texts, {}, {}),
                              new PixvaneDownloadDialog(pluginLogic(&setup, OsFamily::macos, page), texts, {}, {})});
                auto *grid = new QWidget;
                auto *layout = new QGridLayout(grid);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->setSpacing(10);
                PsDialogs::Collaborators with;
                with.uix = context.uix;
                with.texts = texts;
                // PsDialogs takes a shared pointer, but this object is static and must not be
                // deleted, hence the deleter that does nothing.
                with.setup = std::shared_ptr<IPhotoshopSetup>(&setup, [](IPhotoshopSetup *) {});
                with.makeDownload = FileDownload::maker(NetX());
                with.os = currentOsFamily();
                // The local pointer ends with this builder. The copies captured by the openers
                // keep the object alive for as long as a button holds one of them.
                auto dialogs = std::make_shared<PsDialogs>(with);
                const QList<QPair<const char *, std::function<void()>>> openers = {
                    {"showNoPsDialog", [dialogs] { dialogs->showNoPsDialog(); }},
                    {"showPsOpenDialog", [dialogs] { dialogs->showPsOpenDialog(); }},
                    {"showPsRestartDialog", [dialogs] { dialogs->showPsRestartDialog(); }},
                    {"showPixvaneDownloadDialog", [dialogs] { dialogs->showPixvaneDownloadDialog(); }},
                };
                int index = 0;
                for (const auto &[name, open] : openers) {
                    // Fills two columns row by row: indexes 0 to 3 go to cells (0,0), (0,1), (1,0)
                    // and (1,1).
                    layout->addWidget(ButtonWidgets::CommonButton(QString::fromLatin1(name), {ButtonWidgets::plainGrey},
                                                                  {}, 36, open, Font_Semibold_600(13), 230),
                                      index / 2, index % 2);
                    ++index;
                }
                page->addBlock(QStringLiteral("PsDialogs: a tap opens the dialog over this window"), grid);
                return page;
            }};
}

GallerySection galleryUpgradeDialog()
{
    return {QStringLiteral("Upgrade dialog"), [](const GalleryContext &context) -> QWidget * {
                const DialogTexts texts = context.dialogs->texts();
                auto *page = new GalleryPage;
                // The first two differ just in the force flag; the third repeats the forced one
                // and confirms it in advance.
                page->addRow(QStringLiteral("AppUpgradeDialog: an optional update, a forced one, and a forced one "
                                            "whose download failed"),
                             {upgradeDialog(texts, 0, false), upgradeDialog(texts, 1, false),
                              upgradeDialog(texts, 1, true)});
                auto *bar = new ProgressPill;
                bar->setFixedWidth(260);
                // The fraction and the text are separate arguments, so they have to be kept in
                // step by hand: 0.425 times 100 is 42.5.
                bar->setProgress(0.425, QStringLiteral("42.5%"));
                page->addBlock(QStringLiteral("The download's progress bar at 42.5 %"), bar);
                return page;
            }};
}
