/*
 * Builds the Photoshop dialogs and hands each to the UIX, wired with callbacks for closing,
 * opening a help section and, where needed, showing a toast. The download dialog also needs the
 * plug-in download logic, which is made on first use, kept under the window and reused by later
 * dialogs. The show methods dereference the UIX, and some of them the setup, so both must be set.
 */
#include "ui/dialogs/ps_dialogs.h"

#include "ui/dialogs/no_ps_dialog.h"
#include "ui/dialogs/pixvane_download_dialog.h"
#include "ui/dialogs/plugin_download_logic.h"
#include "ui/dialogs/ps_open_dialog.h"
#include "ui/dialogs/ps_restart_dialog.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"

#include <QWidget>

PsDialogs::HelpLinks PsDialogs::HelpLinks::fromBuild()
{
    using Help = TipDialogWidgets::HelpLinks;
    // Filled by position, so the order must match the fields: installPath, startPs, installPlugin.
    return {Help::section(QStringLiteral("install-path")), Help::section(QStringLiteral("start-photoshop")),
            Help::section(QStringLiteral("install-plugin"))};
}

PsDialogs::PsDialogs(Collaborators collaborators)
    : m_with(std::move(collaborators))
{
}

// If the window has already destroyed the logic, the QPointer reads null and the delete does
// nothing. Otherwise the logic goes here, before m_with releases its hold on the setup.
PsDialogs::~PsDialogs()
{
    // It borrows the installations' setup, which goes with this object.
    delete m_pluginDownload.data();
}

std::function<void()> PsDialogs::closeTop() const
{
    return TipDialogWidgets::closeTopOf(m_with.uix);
}

std::function<void()> PsDialogs::help(QUrl url) const
{
    // Launcher and address are captured by value, so the function does not depend on this object's
    // lifetime.
    return [launch = m_with.launchWeb, url = std::move(url)] {
        if (launch)
            launch(url);
    };
}

std::function<void(const QString &)> PsDialogs::toast() const
{
    // Held weakly because the download logic keeps this function: a text that arrives after the
    // UIX is gone is dropped.
    return [weak = std::weak_ptr<UIX>(m_with.uix)](const QString &text) {
        if (const std::shared_ptr<UIX> uix = weak.lock())
            uix->showToast(text);
    };
}

DialogOverlay *PsDialogs::showNoPsDialog()
{
    return m_with.uix->showDialog(
        new NoPsDialog(*m_with.setup, m_with.texts, closeTop(), help(m_with.links.installPath), toast()));
}

DialogOverlay *PsDialogs::showPsOpenDialog()
{
    return m_with.uix->showDialog(
        new PsOpenDialog(*m_with.setup, m_with.texts, closeTop(), help(m_with.links.startPs)));
}

DialogOverlay *PsDialogs::showPsRestartDialog()
{
    return m_with.uix->showDialog(new PsRestartDialog(m_with.texts, closeTop(), help(m_with.links.startPs)));
}

PluginDownloadLogic *PsDialogs::pluginDownload()
{
    // The QPointer turns null when the window deletes the logic, so a later call builds a fresh
    // one.
    if (m_pluginDownload)
        return m_pluginDownload;
    QWidget *window = m_with.uix->window();
    if (!window)
        return nullptr;
    PluginDownloadLogic::Collaborators with;
    with.setup = m_with.setup.get();
    with.makeDownload = m_with.makeDownload;
    with.os = m_with.os;
    with.fallbackFolder = m_with.fallbackFolder;
    with.toast = toast();
    m_pluginDownload = new PluginDownloadLogic(with, window);
    return m_pluginDownload;
}

DialogOverlay *PsDialogs::showPixvaneDownloadDialog()
{
    PluginDownloadLogic *logic = pluginDownload();
    if (!logic)
        return nullptr;
    // The logic may be left from an earlier dialog, so it is told to start over before the new
    // dialog receives it.
    logic->startOver();
    return m_with.uix->showDialog(
        new PixvaneDownloadDialog(logic, m_with.texts, closeTop(), help(m_with.links.installPlugin)));
}

DialogOverlay *PsDialogs::replaceWithPixvaneDownloadDialog()
{
    // The first call makes the closing function, the second runs it.
    closeTop()();
    return showPixvaneDownloadDialog();
}
