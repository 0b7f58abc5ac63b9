/*
 * Wraps a route's page in a filled dark widget whose palette and font pass down to child widgets
 * that set none of their own.
 */
#include "app/route_frame.h"

#include "platform/font_families.h"
#include "platform/screen_adapter2.h"

#include <QVBoxLayout>

RouteFrame::RouteFrame(const QString &routeName, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_routeName(routeName)
{
    setObjectName(QStringLiteral("route:") + routeName);
    // A child widget does not paint its palette's Window colour by default.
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
    // The layout makes the frame the parent of `content`, which is then destroyed with it.
    layout->addWidget(content, 1);
}

#include "moc_route_frame.cpp"
