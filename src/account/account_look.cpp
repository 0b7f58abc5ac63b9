/*
 * Makes the account screens' labels, links, fields and pictures from design units, scaled by sd()
 * and rounded here to whole pixels. Colours are set through each widget's palette and fonts
 * through the shared text style.
 */
#include "account/account_look.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/common_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/text_styles.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>

namespace {

// The hidden password's dot: the program's own "•", not the platform style's larger disc.
class DotStyle : public QProxyStyle {
public:
    // Answers one hint itself, 0x2022 being the code of "•", and leaves the others to the base
    // style.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

namespace AccountLook {

int px(double designUnits)
{
    // Rounds after scaling: where sd(13) gives 19.5, the result is 20.
    return qRound(sd(designUnits));
}

QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize)
{
    return packagedPicture(texts.imgFile(key), QSize(px(designSize.width()), px(designSize.height())));
}

QLabel *label(const QString &text, double designSize, QColor colour, QWidget *parent)
{
    const TextStyle style = Font_Regular_400(colour, designSize);
    auto *shown = new QLabel(text, parent);
    shown->setFont(style.font);
    QPalette colours = shown->palette();
    // WindowText is the role a QLabel draws its text with.
    colours.setColor(QPalette::WindowText, style.color);
    shown->setPalette(colours);
    return shown;
}

QWidget *link(const QString &text, double designSize, QColor colour, std::function<void()> action)
{
    QLabel *shown = label(text, designSize, colour);
    QFont underlined = shown->font();
    underlined.setUnderline(true);
    shown->setFont(underlined);
    auto *tap = new CommonTap(std::move(action), shown);
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

QLineEdit *lineEdit(const QString &hint, double designSize, int maxLength, QLineEdit *field)
{
    if (!field)
        field = new QLineEdit;
    field->setFrame(false);
    field->setFont(Font_Regular_400(fieldText, designSize).font);
    field->setPlaceholderText(hint);
    // With 0, the field keeps the limit it already has, including one set on a `field` passed in.
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    QPalette colours = field->palette();
    // Lets the fill of the box behind the field show through.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, fieldText);
    colours.setColor(QPalette::PlaceholderText, hintText);
    field->setPalette(colours);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    return field;
}

void showAsDots(QLineEdit *field, bool dots)
{
    // The style is made the first time dots are asked for and kept for later toggles. setStyle()
    // takes no ownership, so making the field its parent is what frees it.
    if (dots && !field->findChild<DotStyle *>(QString(), Qt::FindDirectChildrenOnly)) {
        auto *style = new DotStyle;
        style->setParent(field);
        field->setStyle(style);
    }
    field->setEchoMode(dots ? QLineEdit::Password : QLineEdit::Normal);
}

} // namespace AccountLook
