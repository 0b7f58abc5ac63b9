/*
 * Builds a gallery page that shows image checkboxes next to a label with the value their owner was
 * last told. The checkbox and the label are tied by one callback, so a tap that flips the picture
 * without reporting, or the reverse, can be seen at once. Each sample starts from a given value,
 * which covers both pictures without a tap.
 */
#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/image_checkbox.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

QLabel *picture(const I18N &texts, LangImgKey key, double side)
{
    auto *label = new QLabel;
    // The side is scaled for the display and then rounded to whole pixels. Both pictures of a box
    // get the same size, so a flip does not move the row.
    const int size = qRound(sd(side));
    label->setFixedSize(size, size);
    label->setScaledContents(true);
    label->setPixmap(packagedPicture(texts.imgFile(key)));
    return label;
}

// A checkbox with a label that shows the value the owner was last told.
QWidget *checkboxWithValue(const I18N &texts, bool value, double side, const QString &caption)
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(sd(8)));
    // Made before the checkbox, because the callback captures it. The layout gives both the same
    // parent, `holder`, so they go together.
    QLabel *reported = DialogBox::label({}, Font_Regular_400(QColor::fromRgba(0xFFB0B0B0), 13), false);
    const auto report = [reported](bool now) {
        reported->setText(now ? QStringLiteral("value: true") : QStringLiteral("value: false"));
    };
    // Called by hand for the starting value, so that the label has a text before the first tap.
    report(value);
    row->addWidget(new ImageCheckbox(picture(texts, LangImgKey::ic_hotkey_checked, side),
                                     picture(texts, LangImgKey::ic_hotkey_unchecked, side), value, report),
                   0, Qt::AlignVCenter);
    // The hotkey samples pass no caption; leaving the label out avoids an empty widget with its
    // spacing on both sides.
    if (!caption.isEmpty()) {
        QLabel *label = DialogBox::label(caption, Font_Regular_400(Qt::white, 16), false);
        label->setWordWrap(false);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }
    reported->setWordWrap(false);
    row->addWidget(reported, 0, Qt::AlignVCenter);
    // Takes up the spare width, so that the box and its labels stay together at the left.
    row->addStretch();
    return holder;
}

} // namespace

GallerySection galleryCheckbox()
{
    return {QStringLiteral("Image checkbox"), [](const GalleryContext &context) -> QWidget * {
                const I18N &texts = *context.texts;
                auto *page = new GalleryPage;
                page->addRow(QStringLiteral("Prompt history's select-all box (22 x 22), unchecked and checked"),
                             {checkboxWithValue(texts, false, 22, texts.text(LangKey::select_all)),
                              checkboxWithValue(texts, true, 22, texts.text(LangKey::select_all))});
                page->addRow(QStringLiteral("Hotkey switch (20 x 20): a tap flips it and reports the new value"),
                             {checkboxWithValue(texts, true, 20, {}), checkboxWithValue(texts, false, 20, {})});
                return page;
            }};
}
