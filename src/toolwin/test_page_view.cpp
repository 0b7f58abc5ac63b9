/*
 * Shows a title bar over an empty page and ties the life of its bloc to the widget. The
 * constructor connects to the bloc before adding the init event, and later state changes find the
 * title bar already built.
 */
#include "toolwin/test_page_view.h"

#include "core/log_x.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/window_controller.h"
#include "toolwin/test_page_bloc.h"
#include "ui/window/tool_bar.h"

#include <QVBoxLayout>

// The handle is made from m_controller because the parameter has been moved from; m_controller
// must stay declared before m_bloc. Without a controller the bloc gets a null handle.
TestPageView::TestPageView(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                           std::shared_ptr<I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_controller(std::move(controller))
    , m_texts(std::move(texts))
    , m_bloc(std::make_unique<TestPageBloc>(
          route, m_controller ? std::make_shared<FleetWindowHandle>(m_controller) : nullptr))
{
    setObjectName(QStringLiteral("testPage"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF535353));
    setPalette(colours);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    connect(m_bloc.get(), &BlocBase::stateChanged, this, &TestPageView::render);
    render();
    m_bloc->add(TestPageInitEvent{});
}

TestPageView::~TestPageView()
{
    // Closed while the view's members still exist, as they are destroyed after this body.
    m_bloc->close();
    LogX::d(QStringLiteral("子窗体关闭 dispose"));
}

void TestPageView::render()
{
    // The page shows nothing but its title bar, which does not change with the state.
    if (m_toolbar)
        return;
    m_toolbar = ToolBar::subWindowToolbar(m_texts, m_controller, QStringLiteral("测试"));
    // Index 0 puts the bar above the stretch that the constructor added.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_toolbar);
}

#include "moc_test_page_view.cpp"
