/*
 * Builds one row for the load status given at construction, centred between two equal stretches.
 * The status has no setter and the texts are read once, so a new status or language needs a new
 * footer.
 */
#include "ui/list_load_footer.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/hexagon_dots_view.h"
#include "ui/icon_tap.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// The label has no parent yet; the layout or widget it is put into takes it over.
QLabel *statusText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("footerText"));
    label->setFont(Font_Regular_400(Qt::white, 24).font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

} // namespace

ListLoadFooter::ListLoadFooter(RefreshController::LoadStatus status, std::shared_ptr<I18N> texts,
                               std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
{
    using Status = RefreshController::LoadStatus;
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, qRound(sd(10)));
    layout->setSpacing(qRound(sd(20)));
    layout->addStretch(1);
    switch (status) {
    // Leaves the row empty; only the stretches and the bottom margin remain.
    case Status::idle:
        break;
    case Status::canLoading:
        layout->addWidget(statusText(texts->text(LangKey::load_more)));
        break;
    case Status::loading:
        // The dots get 40 units, and the layout's spacing of 20 keeps them apart from the text.
        layout->addWidget(new HexagonDotsView(Qt::white, sd(40)));
        layout->addWidget(statusText(texts->text(LangKey::loading)));
        break;
    case Status::noMore:
        layout->addWidget(statusText(texts->text(LangKey::load_bottom)));
        break;
    case Status::failed:
        layout->addWidget(new IconTap(std::move(retry), statusText(texts->text(LangKey::load_fail_retry))));
        break;
    }
    // Has the same factor as the stretch before the switch; without it the content would sit at
    // the right edge.
    layout->addStretch(1);
}
