#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "core/i18n.h"
#include "ui/button_widgets.h"
#include "ui/dialog_box.h"
#include "ui/pill_button.h"
#include "ui/text_styles.h"

#include <QLabel>

GallerySection galleryButtons()
{
    return {QStringLiteral("Buttons and text styles"), [](const GalleryContext &context) -> QWidget * {
                const I18N &texts = *context.texts;
                using namespace ButtonWidgets;
                auto *page = new GalleryPage;
                const QString create = texts.text(LangKey::create_now);
                page->addRow(QStringLiteral("primaryActiveButton / primaryNegativeGreyButton (200 x 50)"),
                             {primaryActiveButton(create, 50, {}, {}, 200),
                              primaryNegativeGreyButton(create, 50, {}, {}, 200)});
                const TextStyle white = Font_Semibold_600(16);
                page->addRow(QStringLiteral("CommonButton, the dialogs' pair: one grey colour, two gradient colours (120 x 44)"),
                             {CommonButton(texts.text(LangKey::cancel), {plainGrey}, {}, 44, {}, white, 120),
                              CommonButton(texts.text(LangKey::confirm), {activeStart, activeEnd}, {}, 44, {}, white, 120)});
                const TextStyle dark = Font_Semibold_600(16, QColor::fromRgba(0xFF333333));
                page->addRow(QStringLiteral("CommonButton: no colours (white), a one-colour ring, a gradient ring"),
                             {CommonButton(texts.text(LangKey::ok), {}, {}, 44, {}, dark, 120),
                              CommonButton(texts.text(LangKey::ok), {plainGrey}, {Qt::white}, 44, {}, white, 120),
                              CommonButton(texts.text(LangKey::ok), {plainGrey}, {activeStart, activeEnd}, 44, {}, white,
                                           120)});
                page->addRow(QStringLiteral("CommonButton: a text longer than its box is cut to one line"),
                             {CommonButton(texts.text(LangKey::cancel_gen_tip), {plainGrey}, {}, 44, {}, white, 120),
                              CommonButton(texts.text(LangKey::cancel_gen_tip), {activeStart, activeEnd}, {}, 44, {},
                                           white, 200)});
                const QString sample = texts.text(LangKey::contain_chinese);
                page->addRow(QStringLiteral("Font_Regular_400 (400) / Font_Semibold_600 (500) / Font_Medium_500 (700), size 18"),
                             {DialogBox::label(sample, Font_Regular_400(Qt::white, 18), false),
                              DialogBox::label(sample, Font_Semibold_600(18), false),
                              DialogBox::label(sample, Font_Medium_500(Qt::white, 18), false)});
                return page;
            }};
}
