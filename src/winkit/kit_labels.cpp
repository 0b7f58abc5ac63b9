/*
 * Builds styled text labels and tappable links to web pages. A help link is such a label wrapped
 * in a CommonTap that hands its address to the opener.
 */
#include "winkit/kit_labels.h"

#include "ui/controls/common_tap.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/text_styles.h"
#include "ui/web_link_opener.h"

#include <QLabel>

namespace KitLabels {

QLabel *label(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(style.font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    // QLabel otherwise guesses the format and would render text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QUrl helpSection(const QString &section)
{
    QUrl url = TipDialogWidgets::HelpLinks::fromBuild().aiFailure;
    // Replaces any fragment the address had, so section "a" makes it end in "#a".
    url.setFragment(section);
    return url;
}

QWidget *helpLink(const QString &text, const QUrl &url, std::shared_ptr<const WebLinkOpener> web, QWidget *parent)
{
    QLabel *link = label(text, Font_Regular_400(QColor(0xFFB4B4B4), 12, TextDecoration::underline));
    link->setAlignment(Qt::AlignCenter);
    link->setCursor(Qt::PointingHandCursor);
    // The closure shares ownership of the opener, keeping it alive as long as the tap. Without an
    // opener a tap does nothing.
    auto *tap = new CommonTap(
        [url, web = std::move(web)] {
            if (web)
                web->open(url);
        },
        link, parent);
    tap->setObjectName(QStringLiteral("helpLink"));
    return tap;
}

} // namespace KitLabels
