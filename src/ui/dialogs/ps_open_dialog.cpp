/*
 * Offers the known Photoshop installations in a drop-down and starts the chosen one. The name in
 * m_chosen links the two controls: the drop-down writes it, and the button turns it into a path
 * when pressed. The setup is borrowed by reference and must outlive the dialog.
 */
#include "ui/dialogs/ps_open_dialog.h"

#include "core/text_controller.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/custom_dropdown.h"
#include "ui/dialogs/i_photoshop_setup.h"
#include "ui/pictures/packaged_picture.h"

#include <QLabel>
#include <QVBoxLayout>

PsOpenDialog::PsOpenDialog(IPhotoshopSetup &setup, const DialogTexts &texts, std::function<void()> closer,
                           std::function<void()> openHelp, QWidget *parent)
    : PsDialogFrame(texts, std::move(closer), texts.of(LangKey::find_help), std::move(openHelp), parent)
    , m_setup(setup)
{
    // The names first: reading them loads the newest list, whose current name is then chosen.
    const QStringList names = setup.installationNames();
    m_chosen = setup.currentName();
    body()->addWidget(label(texts.of(LangKey::open_ps), Font_Semibold_600(16), true));
    body()->addSpacing(qRound(sd(16)));

    CustomDropdownOptions options;
    options.items = names;
    // Seeded with the current name, so the button works on that one even if the user never touches
    // the drop-down.
    options.controller = new TextController(m_chosen, this);
    options.hintText = texts.of(LangKey::open_ps);
    options.borderRadius = 6;
    options.onChanged = [this](const QString &name) { m_chosen = name; };
    m_dropdown = new CustomDropdown(std::move(options));
    body()->addWidget(m_dropdown);
    body()->addSpacing(qRound(sd(20)));

    m_open = pictureButton(packagedPicture(texts.fileOf(LangImgKey::bg_share_btn)), texts.of(LangKey::open), [this] {
        // Everything needed from the dialog is read before closeTop(), so nothing after it touches
        // a member, even if closing destroys the dialog. A name with no path, or an empty one,
        // closes the dialog and starts nothing.
        const std::optional<QString> path = m_setup.pathByName(m_chosen);
        IPhotoshopSetup &setup = m_setup;
        closeTop();
        if (path && !path->isEmpty())
            setup.startPs(*path);
    });
    body()->addWidget(m_open);
}

#include "moc_ps_open_dialog.cpp"
