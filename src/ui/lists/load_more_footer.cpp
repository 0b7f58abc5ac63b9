/*
 * Builds one footer row for one fixed load status, entirely in the constructor. A status change
 * therefore needs a new footer, not an update of this one. The stretches on both sides centre
 * whatever the switch puts between them.
 */
#include "ui/lists/load_more_footer.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/icon_tap.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QLabel *statusText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("footerText"));
    label->setFont(Font_Regular_400(Qt::white, 24).font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

} // namespace

LoadMoreFooter::LoadMoreFooter(RefreshController::LoadStatus status, std::shared_ptr<I18N> texts,
                               std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
{
    using Status = RefreshController::LoadStatus;
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(qRound(sd(heightUnits)));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, qRound(sd(bottomInsetUnits)));
    layout->setSpacing(qRound(sd(20)));
    layout->addStretch(1);
    switch (status) {
    // Leaves m_text null. The row is empty but still takes the full height set above.
    case Status::idle:
        break;
    case Status::canLoading:
        layout->addWidget(m_text = statusText(texts->text(LangKey::load_more)));
        break;
    case Status::loading:
        layout->addWidget(new HexagonDotsView(Qt::white, qRound(sd(40))));
        layout->addWidget(m_text = statusText(texts->text(LangKey::loading)));
        break;
    case Status::noMore:
        layout->addWidget(m_text = statusText(texts->text(LangKey::load_bottom)));
        break;
    case Status::failed:
        // The label itself is the tap target: it goes into an IconTap along with `retry`, while
        // the labels of the other states are added bare.
        m_text = statusText(texts->text(LangKey::load_fail_retry));
        layout->addWidget(new IconTap(std::move(retry), m_text));
        break;
    }
    layout->addStretch(1);
}

#include "moc_load_more_footer.cpp"
