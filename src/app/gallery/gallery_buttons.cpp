/*
 * Builds a gallery page that sets the pill buttons and the text styles side by side, so that their
 * looks can be compared by eye. Each row joins a caption to widgets made with the shared helpers,
 * and the sample words come from the context's language texts. The buttons get no action.
 */
#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "core/i18n.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/text_styles.h"

#include <QLabel>

namespace {

QWidget *buildButtons(const GalleryContext &context)
{
    using namespace ButtonWidgets;
    const I18N &texts = *context.texts;
    auto *page = new GalleryPage;
    const QString create = texts.text(LangKey::create_now);
    page->addRow(QStringLiteral("primaryActiveButton / primaryNegativeGreyButton (200 x 50)"),
                 {primaryActiveButton(create, 50, {}, {}, 200), primaryNegativeGreyButton(create, 50, {}, {}, 200)});

    const TextStyle white = Font_Semibold_600(16);
    // This list serves as a fill in the dialogs' pair and as a ring in the row after it.
    const QList<QColor> gradient = {activeStart, activeEnd};
    page->addRow(QStringLiteral("CommonButton, the dialogs' pair: one grey colour, two gradient colours (120 x 44)"),
                 {CommonButton(texts.text(LangKey::cancel), {plainGrey}, {}, 44, {}, white, 120),
                  CommonButton(texts.text(LangKey::confirm), gradient, {}, 44, {}, white, 120)});

    // The button without colours is drawn white, so its text has to be dark to be seen.
    const TextStyle dark = Font_Semibold_600(16, QColor::fromRgba(0xFF333333));
    const QString ok = texts.text(LangKey::ok);
    page->addRow(QStringLiteral("CommonButton: no colours (white), a one-colour ring, a gradient ring"),
                 {CommonButton(ok, {}, {}, 44, {}, dark, 120),
                  CommonButton(ok, {plainGrey}, {Qt::white}, 44, {}, white, 120),
                  CommonButton(ok, {plainGrey}, gradient, 44, {}, white, 120)});

    // One text at two widths, 120 and 200, shows the cut on both the grey and the gradient fill.
    const QString longText = texts.text(LangKey::cancel_gen_tip);
    page->addRow(QStringLiteral("CommonButton: a text longer than its box is cut to one line"),
                 {CommonButton(longText, {plainGrey}, {}, 44, {}, white, 120),
                  CommonButton(longText, gradient, {}, 44, {}, white, 200)});

    // The size stays at 18 so that only the weight differs. Mind the argument order:
    // Font_Semibold_600 takes the size first, the other two the colour.
    const QString sample = texts.text(LangKey::contain_chinese);
    page->addRow(QStringLiteral("Font_Regular_400 (400) / Font_Semibold_600 (500) / Font_Medium_500 (700), size 18"),
                 {DialogBox::label(sample, Font_Regular_400(Qt::white, 18), false),
                  DialogBox::label(sample, Font_Semibold_600(18), false),
                  DialogBox::label(sample, Font_Medium_500(Qt::white, 18), false)});
    return page;
}

} // namespace

GallerySection galleryButtons()
{
    // Only the builder's address is stored; the page is made when the gallery calls it.
    return {QStringLiteral("Buttons and text styles"), &buildButtons};
}
