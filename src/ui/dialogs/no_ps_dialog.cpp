/*
 * Builds a form with a path field, a file icon and a save button, and runs its two actions as
 * coroutines. Typing and picking both end in m_path, which is what saving reads, and both actions
 * pass their path through the same check. Saving then stores the path, closes the dialog if it is
 * still showing, and starts Photoshop. Since the dialog can be destroyed during a wait, each
 * coroutine tests a guarded pointer before touching members again.
 */
#include "ui/dialogs/no_ps_dialog.h"

#include "core/error_guard.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/custom_dropdown.h"
#include "ui/controls/icon_tap.h"
#include "ui/dialogs/i_photoshop_setup.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr double fieldHeight = 36;
constexpr double fileIconSize = 22;

} // namespace

NoPsDialog::NoPsDialog(IPhotoshopSetup &setup, const DialogTexts &texts, std::function<void()> closer,
                       std::function<void()> openHelp, std::function<void(const QString &)> toast, QWidget *parent)
    : PsDialogFrame(texts, std::move(closer), texts.of(LangKey::how_to_view_install_path), std::move(openHelp),
                    parent)
    , m_setup(setup)
    , m_toast(std::move(toast))
{
    body()->addWidget(label(texts.of(LangKey::ps_install_path_context), Font_Semibold_600(14), false));
    body()->addSpacing(qRound(sd(12)));

    m_field = new QLineEdit;
    m_field->setPlaceholderText(texts.of(LangKey::select_ps_install_path));
    m_field->setFixedHeight(qRound(sd(fieldHeight)));
    m_field->setFont(Font_Regular_400(Qt::white, 14).font);
    // The mask drops the colour's alpha byte, and the number is padded to six hex digits:
    // 0xFF00207F becomes #00207f. Without the padding a colour with a low red part would lose
    // digits and no longer be valid.
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: #%1; color: white; border: none; border-radius: %2px;"
                                          " padding: 0 %3px; selection-background-color: #5A87FE; }")
                               .arg(CustomDropdown::fillColour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                               .arg(qRound(sd(6)))
                               .arg(qRound(sd(10))));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFF9A9A9A));
    m_field->setPalette(palette);
    // textEdited fires for the user's edits only, not for setText(), so pick() has to set m_path
    // itself.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_path = text; });

    const int iconSide = qRound(sd(fileIconSize));
    m_fileIcon = new IconTap(
        [self = QPointer<NoPsDialog>(this)] {
            ErrorGuard::spawn("NoPsDialog: pick", [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->pick();
            });
        },
        new PictureIcon(packagedPicture(texts.fileOf(LangImgKey::ic_file)), QSize(iconSide, iconSide)));
    m_fileIcon->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(sd(10)));
    row->addWidget(m_field, 1);
    row->addWidget(m_fileIcon);
    body()->addLayout(row);
    body()->addSpacing(qRound(sd(20)));

    m_save = pictureButton(packagedPicture(texts.fileOf(LangImgKey::bg_share_btn)), texts.of(LangKey::save_start),
                           [self = QPointer<NoPsDialog>(this)] {
                               ErrorGuard::spawn("NoPsDialog: save", [self]() -> QCoro::Task<> {
                                   if (self)
                                       co_await self->save();
                               });
                           });
    body()->addWidget(m_save);
}

// A refusal without a message, or without a toast function, is silent; the caller still gets
// false.
bool NoPsDialog::accepted(const QString &path) const
{
    const IPhotoshopSetup::PathCheck check = m_setup.checkExecutable(path);
    if (!check.ok && !check.toast.isEmpty() && m_toast)
        m_toast(check.toast);
    return check.ok;
}

QCoro::Task<> NoPsDialog::pick()
{
    const QPointer<NoPsDialog> self(this);
    const std::optional<QString> chosen = co_await m_setup.pickFile();
    // The order matters: accepted() reads members, so the dialog must be known to exist first. A
    // cancelled or refused pick leaves the earlier path and field text as they were.
    if (!self || !chosen || !accepted(*chosen))
        co_return;
    m_path = *chosen;
    m_field->setText(*chosen);
}

QCoro::Task<> NoPsDialog::save()
{
    // The flag is tested first, so a second tap during a store neither stores twice nor repeats
    // the check's message.
    if (m_saving || !accepted(m_path))
        co_return;
    const QPointer<NoPsDialog> self(this);
    // The path and the setup reference are copied out before the wait: the user may edit the field
    // meanwhile, and after the dialog is destroyed its members can't be read. The setup itself
    // must outlive this coroutine.
    const QString path = m_path;
    IPhotoshopSetup &setup = m_setup;
    m_saving = true;
    const bool stored = co_await setup.addCurrent(path);
    // Cleared whether or not the store succeeded, so that a failed one can be tried again from the
    // open dialog.
    if (self)
        m_saving = false;
    if (!stored)
        co_return;
    // A tap on the mask may have closed the dialog meanwhile: then the top dialog is another's.
    if (self && isVisible())
        closeTop();
    // Reached even when the dialog has gone, because the installation is stored by then; hence the
    // local copies.
    setup.startPs(path);
}

#include "moc_no_ps_dialog.cpp"
