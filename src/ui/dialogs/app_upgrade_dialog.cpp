/*
 * Shows the state of an AppUpgradeLogic and sends the user's taps back to it. The constructor
 * builds the fixed parts once; render then runs at the end of it and again on each changed signal.
 * The text and the bar are set on every run, the buttons only when their arrangement differs from
 * the last one. The right button calls confirm or install on the logic, whose next signal leads
 * back to render, while cancel only calls closeTop.
 */
#include "ui/dialogs/app_upgrade_dialog.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/progress_pill.h"
#include "ui/dialogs/app_upgrade_logic.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/uix.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// By the design numbers two buttons and the gap take 120 + 10 + 120 = 250, which fits the 260 that
// the box leaves between its side margins.
constexpr double upgradeButtonWidth = 120;
constexpr double upgradeButtonHeight = 40;
constexpr double upgradeButtonGap = 10;
const QList<QColor> gradient{ButtonWidgets::activeStart, ButtonWidgets::activeEnd};
const QList<QColor> grey{ButtonWidgets::plainGrey};

} // namespace

AppUpgradeDialog::AppUpgradeDialog(AppUpgradeLogic *logic, const DialogTexts &texts, std::function<void()> closeTop,
                                   QWidget *parent)
    : DialogBox(parent)
    , m_logic(logic)
    , m_texts(texts)
    , m_closeTop(std::move(closeTop))
{
    // The logic becomes a child of the dialog, so it lives exactly as long as the view and render
    // can use m_logic without a null check.
    m_logic->setParent(this);
    QVBoxLayout *layout = column();
    auto *logo = new PictureIcon(packagedPicture(texts.fileOf(LangImgKey::logo_name)),
                                 QSize(qRound(sd(82)), qRound(sd(96))));
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(qRound(sd(12)));
    layout->addWidget(label(m_logic->entity().title, Font_Medium_500(Qt::white, 18), true));
    layout->addSpacing(qRound(sd(12)));
    m_desc = label(QString(), Font_Semibold_600(14), true);
    // The installer's path can be selected and copied.
    m_desc->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_desc);
    m_progress = new ProgressPill;
    layout->addWidget(m_progress);
    layout->addSpacing(qRound(sd(24)));
    m_buttons = new QHBoxLayout;
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(0);
    layout->addLayout(m_buttons);

    connect(m_logic, &AppUpgradeLogic::changed, this, &AppUpgradeDialog::render);
    // The logic has sent no signal yet, so the first state is drawn by hand.
    render();
}

DialogOverlay *AppUpgradeDialog::show(const std::shared_ptr<UIX> &uix, NewVersionEntity entity,
                                      AppUpgradeLogic::Collaborators collaborators, const DialogTexts &texts)
{
    auto *logic = new AppUpgradeLogic(std::move(entity), std::move(collaborators));
    // The logic is made without a parent; the dialog's constructor takes it over.
    return uix->showDialog(new AppUpgradeDialog(logic, texts, TipDialogWidgets::closeTopOf(uix)), false);
}

void AppUpgradeDialog::render()
{
    const AppUpgradeLogic::State &state = m_logic->state();
    const NewVersionEntity &entity = m_logic->entity();
    const bool failed = state.failure != AppUpgradeLogic::Failure::none;

    // Before the download the description; while it runs the bar; after a failure what went wrong.
    m_progress->setVisible(state.downloading && !failed);
    m_progress->setProgress(state.progress, state.progressText);
    // The text and the bar can show together: once the file is kept for the user, the path stands
    // above the full bar.
    m_desc->setVisible(!state.downloading || failed || state.keptForTheUser);
    if (state.keptForTheUser)
        m_desc->setText(m_texts.of(LangKey::upgrade_saved_to).replace(QStringLiteral("%s"), QDir::toNativeSeparators(state.filePath)));
    else if (state.failure == AppUpgradeLogic::Failure::download)
        m_desc->setText(m_texts.of(LangKey::upgrade_download_failed));
    else if (state.failure == AppUpgradeLogic::Failure::check)
        m_desc->setText(m_texts.of(LangKey::upgrade_check_failed));
    else if (state.failure == AppUpgradeLogic::Failure::refused)
        m_desc->setText(m_texts.of(LangKey::upgrade_address_refused));
    else
        m_desc->setText(entity.infoCode);

    // The buttons are made again only when they change, not on every progress report.
    const int shape = !state.downloading ? 0 : !m_logic->canRetry() ? 4 : failed ? 1 : m_logic->canInstall() ? 3 : 2;
    // The shapes are 0 before the download, 4 for a refused address, 1 for another failure, 3 when
    // the installer is ready and 2 while it is still on its way. Refused is tested before failed
    // because it is a failure too. Going from 42% to 43% keeps shape 2 and stops here; reaching a
    // progress of 1 gives 3 and builds the row again.
    if (shape == m_buttonsShape)
        return;
    // The field starts at -1, which no state yields, so the first render builds the buttons.
    m_buttonsShape = shape;
    // takeAt hands over the layout item but not its widget, so the two are freed separately;
    // stretches and spacings have no widget. The widget goes later, as the tap that led here may
    // still be running inside that button.
    while (QLayoutItem *item = m_buttons->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // Cleared first, so that a button not made again below reads as null and not as one waiting
    // for deletion.
    m_cancel = nullptr;
    m_right = nullptr;
    const TextStyle text = Font_Semibold_600(16);
    // A refused address leaves nothing to try again: the way on is the website the text names.
    const bool withRight = m_logic->canRetry();
    // This stretch and the one added last keep the row centred, whether it holds one button or
    // two.
    m_buttons->addStretch();
    if (m_logic->canDecline()) {
        m_cancel = ButtonWidgets::CommonButton(entity.cancelText, grey, {}, upgradeButtonHeight, m_closeTop, text, upgradeButtonWidth);
        m_buttons->addWidget(m_cancel);
        if (withRight)
            m_buttons->addSpacing(qRound(sd(upgradeButtonGap)));
    }
    if (!withRight) {
        m_buttons->addStretch();
        return;
    }
    const auto act = [logic = m_logic] { logic->confirm(); };
    // While the download runs the right button is already the install button, in grey. A tap on it
    // does nothing, since install returns until canInstall is true; shape 3 then replaces it with
    // the highlighted one. After a failure the button calls confirm again, as it did before the
    // first download.
    if (!state.downloading)
        m_right = ButtonWidgets::CommonButton(entity.confirmText, gradient, {}, upgradeButtonHeight, act, text, upgradeButtonWidth);
    else if (failed)
        m_right = ButtonWidgets::CommonButton(m_texts.of(LangKey::download_again), gradient, {}, upgradeButtonHeight, act,
                                              text, upgradeButtonWidth);
    else
        m_right = ButtonWidgets::CommonButton(entity.completeText, m_logic->canInstall() ? gradient : grey, {},
                                              upgradeButtonHeight, [logic = m_logic] { logic->install(); }, text,
                                              upgradeButtonWidth);
    m_buttons->addWidget(m_right);
    m_buttons->addStretch();
}

#include "moc_app_upgrade_dialog.cpp"
