/*
 * Builds a column of two tappable icon labels with a version text beneath, and marks one label as
 * current. A tap goes only to the onChange callback; the highlight stays put until the owner calls
 * setPageIdx. An entry's place in m_entries is both its page index and the number in its object
 * name.
 */
#include "app/nav_menu_view.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/icon_tap.h"
#include "ui/pictures/packaged_picture.h"

#include <QLabel>
#include <QVBoxLayout>

NavMenuView::NavMenuView(std::shared_ptr<I18N> texts, std::function<void(int)> onChange, QWidget *parent)
    : QWidget(parent)
    , m_version(new QLabel(this))
{
    setObjectName(QStringLiteral("navMenu"));
    setFixedWidth(qRound(sd(widthUnits)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, qRound(sd(12)), 0, qRound(sd(12)));
    layout->setSpacing(qRound(sd(8)));
    const LangImgKey icons[] = {LangImgKey::ic_edit, LangImgKey::ic_settings};
    const int side = qRound(sd(40));
    const int iconSide = qRound(sd(22));
    for (int index = 0; index < 2; ++index) {
        auto *box = new QLabel;
        box->setObjectName(QStringLiteral("navEntry%1").arg(index));
        box->setFixedSize(side, side);
        box->setAlignment(Qt::AlignCenter);
        // Without texts the entry stays blank but keeps its size and its tap.
        if (texts)
            box->setPixmap(packagedPicture(texts->imgFile(icons[index]), QSize(iconSide, iconSide)));
        auto *tap = new IconTap([onChange, index] { onChange(index); }, box, this);
        layout->addWidget(tap, 0, Qt::AlignHCenter);
        m_entries.push_back(box);
    }
    layout->addStretch(1);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setText(QStringLiteral(" Beta\nV") + QString::fromLatin1(Constants::versionName));
    QFont small = font();
    small.setPixelSize(qRound(sd(11)));
    m_version->setFont(small);
    m_version->setStyleSheet(QStringLiteral("color: #A7A7A7;"));
    layout->addWidget(m_version);
    // Runs after the loop, since it styles only what m_entries already holds.
    setPageIdx(0);
}

// Restyles every entry on each call, so the old highlight goes as the new one comes. An index
// outside the list, such as -1 or 2, leaves both entries transparent.
void NavMenuView::setPageIdx(int pageIdx)
{
    const int radius = qRound(sd(8));
    for (int index = 0; index < int(m_entries.size()); ++index) {
        // The name carries no alpha: 0xFF5A5A5A becomes "#5a5a5a".
        const QString background = index == pageIdx ? QColor(highlight).name() : QStringLiteral("transparent");
        m_entries[index]->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(background).arg(radius));
    }
}

QWidget *NavMenuView::entry(int index) const
{
    return index >= 0 && index < int(m_entries.size()) ? m_entries[index] : nullptr;
}

#include "moc_nav_menu_view.cpp"
