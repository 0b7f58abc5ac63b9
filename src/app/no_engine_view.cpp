/*
 * Stacks a logo, an expanding empty state with its button, a version row, a divider and a second
 * logo in one column. Everything is built once in the constructor; afterwards the view only hands
 * out the button. Without texts the same widgets are made, but with no pictures and no wording
 * except the version.
 */
#include "app/no_engine_view.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/scale_tap.h"
#include "ui/lists/empty_state_widget.h"
#include "ui/pictures/packaged_picture.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// An empty file name gives a label with no pixmap, so callers can add the result to a layout
// unchecked.
QLabel *pictureLabel(const QString &file, QSize size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    if (!file.isEmpty())
        label->setPixmap(packagedPicture(file, size));
    return label;
}

} // namespace

NoEngineView::NoEngineView(std::shared_ptr<I18N> texts, std::function<void()> connect, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("noEngine"));
    // These three turn a null texts into an empty pixmap or string, so the layout code below needs
    // no checks. They capture by reference and must not outlive the constructor.
    auto picture = [&](LangImgKey key) { return texts ? packagedPicture(texts->imgFile(key)) : QPixmap(); };
    auto file = [&](LangImgKey key) { return texts ? texts->imgFile(key) : QString(); };
    auto text = [&](LangKey key) { return texts ? texts->text(key) : QString(); };

    auto *layout = new QVBoxLayout(this);
    const int margin = qRound(sd(32));
    layout->setContentsMargins(margin, qRound(sd(48)), margin, qRound(sd(12)));
    layout->setSpacing(0);
    layout->addWidget(pictureLabel(file(LangImgKey::logo_name), QSize(qRound(sd(150)), qRound(sd(72))), this));
    layout->addSpacing(qRound(sd(24)));
    EmptyStateWidget::Button button{text(LangKey::connect_engine), picture(LangImgKey::bg_gen_btn), std::move(connect)};
    auto *empty = new EmptyStateWidget(pictureLabel(file(LangImgKey::ic_empty), QSize(qRound(sd(120)), qRound(sd(120))), nullptr),
                                       text(LangKey::empty_engine_list), std::move(button), this);
    // The button comes from the empty state, so m_connect can be set only once that exists.
    m_connect = empty->button();
    m_connect->setObjectName(QStringLiteral("connectEngine"));
    // Stretch 1 gives the empty state the spare height and keeps the footer at the bottom edge.
    layout->addWidget(empty, 1);
    layout->addSpacing(qRound(sd(16)));
    auto *footer = new QHBoxLayout;
    auto *version = new QLabel(QStringLiteral("V") + QString::fromLatin1(Constants::versionName), this);
    version->setStyleSheet(QStringLiteral("color: #A7A7A7;"));
    QFont small = font();
    small.setPixelSize(qRound(sd(12)));
    version->setFont(small);
    footer->addWidget(version);
    footer->addStretch(1);
    layout->addLayout(footer);
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #5A5A5A;"));
    layout->addSpacing(qRound(sd(6)));
    layout->addWidget(divider);
    layout->addSpacing(qRound(sd(8)));
    layout->addWidget(pictureLabel(file(LangImgKey::logo_name_1), QSize(qRound(sd(90)), qRound(sd(22))), this));
}

#include "moc_no_engine_view.cpp"
