#include "app/route_frame.h"

#include "core/i18n.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/packaged_picture.h"

#include <QLabel>
#include <QVBoxLayout>

RouteFrame::RouteFrame(const QString &routeName, std::shared_ptr<I18N> texts, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_routeName(routeName)
{
    setObjectName(QStringLiteral("route:") + routeName);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF424242));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    QFont font(QString::fromLatin1(FontFamilies::regular));
    font.setPixelSize(qRound(sd(16)));
    setFont(font);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content) {
        layout->addWidget(content, 1);
        return;
    }
    layout->addStretch(2);
    auto *logo = new QLabel(this);
    logo->setAlignment(Qt::AlignCenter);
    auto *slogan = new QLabel(this);
    slogan->setAlignment(Qt::AlignCenter);
    // A palette rather than a style sheet: one style sheet brings Qt's whole style sheet engine
    // into the idle window.
    QPalette grey = slogan->palette();
    grey.setColor(QPalette::WindowText, QColor(0xA7, 0xA7, 0xA7));
    slogan->setPalette(grey);
    if (texts) {
        const QPixmap picture = packagedPicture(texts->imgFile(LangImgKey::logo_name_slogan));
        logo->setPixmap(picture.scaled(QSize(qRound(sd(165)), qRound(sd(198))), Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation));
        slogan->setText(texts->text(LangKey::login_page_txt2));
    }
    layout->addWidget(logo);
    layout->addSpacing(qRound(sd(16)));
    layout->addWidget(slogan);
    layout->addStretch(3);
}
