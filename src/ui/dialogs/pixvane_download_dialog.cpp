/*
 * Shows the state of a download logic and sends taps back to it, keeping no download state of its
 * own. Each change signal leads to render(), which updates the progress bar and swaps the second
 * button when the state calls for a different one. The constructor also renders once, so a dialog
 * opened during a download shows it at once. The logic is held by a guarded pointer, since it is
 * owned elsewhere.
 */
#include "ui/dialogs/pixvane_download_dialog.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/progress_pill.h"
#include "ui/dialogs/plugin_download_logic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr double downloadButtonWidth = 140;
constexpr double downloadButtonGap = 10;
constexpr double boxWidth = 360;

} // namespace

QString PixvaneDownloadDialog::bodyText(bool windows)
{
    // The line break in each text splits it into the two lines that the dialog's width is chosen
    // for.
    return windows ? QStringLiteral("当前PS目录下缺少Pixvane.8li插件文件，\n请下载文件并移动至PS目录。")
                   : QStringLiteral("当前PS目录下缺少Pixvane.plugin插件文件，\n请下载文件并解压后移动至PS目录");
}

PixvaneDownloadDialog::PixvaneDownloadDialog(PluginDownloadLogic *logic, const DialogTexts &texts,
                                             std::function<void()> closer, std::function<void()> openHelp,
                                             QWidget *parent)
    : PsDialogFrame(texts, std::move(closer), texts.of(LangKey::find_help), std::move(openHelp), parent)
    , m_logic(logic)
{
    // Wider than the other notices: each line of the body names a file and must stay one line.
    setFixedWidth(qRound(sd(boxWidth)));
    // The logic must not be null here; only the later uses allow for its having gone.
    m_body = label(bodyText(m_logic->os() == OsFamily::windows), Font_Semibold_600(14), true);
    body()->addWidget(m_body);
    body()->addSpacing(qRound(sd(16)));
    m_progress = new ProgressPill;
    body()->addWidget(m_progress);
    body()->addSpacing(qRound(sd(16)));

    m_buttons = new QHBoxLayout;
    m_buttons->setContentsMargins(0, 0, 0, 0);
    // No spacing from the layout itself: the gap between the buttons is an item of its own, which
    // render() counts when it places the second button.
    m_buttons->setSpacing(0);
    m_openFolder = ButtonWidgets::CommonButton(QString::fromUtf8(openFolderText), {ButtonWidgets::plainGrey}, {},
                                               pictureButtonHeight,
                                               [logic = m_logic] {
                                                   if (logic)
                                                       logic->openPluginFolder();
                                               },
                                               Font_Semibold_600(16), downloadButtonWidth);
    m_buttons->addStretch();
    m_buttons->addWidget(m_openFolder);
    m_buttons->addSpacing(qRound(sd(downloadButtonGap)));
    m_buttons->addStretch();
    body()->addLayout(m_buttons);

    // With the dialog as receiver, the connection ends when the dialog is destroyed, while the
    // logic can carry on.
    connect(m_logic, &PluginDownloadLogic::changed, this, &PixvaneDownloadDialog::render);
    render();
}

void PixvaneDownloadDialog::render()
{
    if (!m_logic)
        return;
    const PluginDownloadLogic::State &state = m_logic->state();
    m_progress->setVisible(state.downloading);
    m_progress->setProgress(state.progress, state.progressText);

    // 0 offers the download, 1 is a running download, 2 a complete one. A start gives 0 to 1,
    // progress reaching 1 gives 2, and a failure clears downloading and so returns to 0.
    const int shape = !state.downloading ? 0 : m_logic->isComplete() ? 2 : 1;
    // Progress reports come often; leaving here keeps the same button through them. The initial -1
    // equals no shape, so the first call always builds one.
    if (shape == m_secondShape)
        return;
    m_secondShape = shape;
    if (m_second) {
        m_buttons->removeWidget(m_second);
        // Deletion must wait for the event loop: a tap on the download button calls download(),
        // which emits changed() at once and gets here while that button's own handler is still
        // running.
        m_second->deleteLater();
    }
    const QList<QColor> gradient{ButtonWidgets::activeStart, ButtonWidgets::activeEnd};
    if (shape == 0) {
        m_second = ButtonWidgets::CommonButton(QString::fromUtf8(downloadText), gradient, {}, pictureButtonHeight,
                                               [logic = m_logic] {
                                                   if (logic)
                                                       logic->download();
                                               },
                                               Font_Semibold_600(16),
                                               downloadButtonWidth);
    } else {
        // Drawn enabled only once the file is complete; before that a tap says it is still coming.
        m_second = ButtonWidgets::CommonButton(
            QString::fromUtf8(addedText), shape == 2 ? gradient : QList<QColor>{ButtonWidgets::plainGrey}, {},
            pictureButtonHeight,
            [this] {
                // confirmAdded() shows its own message when it refuses, so only the success needs
                // handling.
                if (m_logic && m_logic->confirmAdded())
                    closeTop();
            },
            Font_Semibold_600(16), downloadButtonWidth);
    }
    // After the folder button and its gap, before the closing stretch.
    m_buttons->insertWidget(3, m_second);
}

#include "moc_pixvane_download_dialog.cpp"
