/*
 * Builds one gallery section: a titled box whose column receives a caption and then its control,
 * from top to bottom. The dialog-style fields share a helper that fixes their look and size and
 * leaves the entries, the chosen text and the exclusion flag to each sample. The button reports a
 * choice through a callback and has its value set from outside, so that sample also wires the
 * callback back to the button.
 */
#include "app/gallery/gallery_dropdowns.h"

#include "app/gallery/gallery_section_parts.h"
#include "core/text_controller.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/custom_dropdown.h"
#include "ui/controls/dropdown_btn.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

using namespace GallerySectionParts;

namespace {

CustomDropdown *dropdown(QWidget *owner, QStringList items, const QString &chosen, bool excludeSelected)
{
    CustomDropdownOptions options;
    options.items = std::move(items);
    // Parented to `owner`, so the controller is freed with the section's box.
    options.controller = new TextController(chosen, owner);
    options.excludeSelected = excludeSelected;
    options.borderRadius = 6;
    auto *field = new CustomDropdown(options);
    field->setFixedSize(qRound(sd(300)), qRound(sd(44)));
    return field;
}

} // namespace

QWidget *makeDropdownsGallerySection(const GalleryContext &context)
{
    QVBoxLayout *column = nullptr;
    QWidget *box = section(QStringLiteral("Drop-downs"), nullptr, &column);

    caption(column, QStringLiteral("CustomDropdown: nothing chosen (hint)"));
    column->addWidget(dropdown(box, {QStringLiteral("Photoshop 2023"), QStringLiteral("Photoshop 2024")}, {}, true));

    caption(column, QStringLiteral("CustomDropdown: the engine dialog's one entry, excludeSelected false"));
    column->addWidget(dropdown(box, {QStringLiteral("Stable Diffusion")}, QStringLiteral("Stable Diffusion"), false));

    caption(column, QStringLiteral("CustomDropdown: eight models, the list scrolls (225 high)"));
    QStringList models;
    for (int i = 1; i <= 8; ++i)
        models.append(QStringLiteral("sd_xl_base_1.0_model_%1.safetensors").arg(i));
    // Index 2 is the third name, the one ending in model_3, because the loop numbers from 1.
    auto *longList = dropdown(box, models, models[2], true);
    longList->setObjectName(QStringLiteral("galleryLongDropdown"));
    column->addWidget(longList);

    caption(column, QStringLiteral("DropdownBtn: sampling method (340 x 44, menu at most 250)"));
    const QStringList samplers{QStringLiteral("Euler a"), QStringLiteral("Euler"), QStringLiteral("DPM++ 2M Karras"),
                               QStringLiteral("DPM++ SDE Karras"), QStringLiteral("DDIM"), QStringLiteral("UniPC"),
                               QStringLiteral("LMS"), QStringLiteral("Heun")};
    // The caller owns the value: the gallery takes each choice.
    auto self = std::make_shared<QPointer<DropdownBtn>>();
    // The callback needs the button, which does not exist until this constructor returns. It
    // therefore captures a shared holder that is filled just afterwards; a choice arriving
    // earlier, or after the button is destroyed, finds null and does nothing.
    auto *sampler = new DropdownBtn(samplers, 340, 44, 250, [self](const QString &chosen) {
        if (*self)
            (*self)->setValue(chosen);
    }, samplers[0]);
    *self = sampler;
    sampler->setObjectName(QStringLiteral("gallerySamplerButton"));
    column->addWidget(sampler);

    // Takes the spare height, which pushes the last field down to where its list has no room
    // below.
    column->addStretch();
    caption(column, QStringLiteral("CustomDropdown near the bottom: opens above"));
    auto *bottom = dropdown(box, models, models[0], true);
    bottom->setObjectName(QStringLiteral("galleryBottomDropdown"));
    column->addWidget(bottom);
    return box;
}
