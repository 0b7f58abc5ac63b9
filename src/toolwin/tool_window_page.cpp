/*
 * Shows a tool window's title and launch arguments and reports them to the startup trace. The
 * constructor fills a state, hands it to the bloc, connects render() to the bloc's changes and
 * only then adds the init event. After that, render() rewrites both labels from the current state
 * on each change. The trace gets a "texts" record when the title changes and a single "page"
 * record once the state is INITED.
 */
#include "toolwin/tool_window_page.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "hotkey/hot_key_tools.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "toolwin/tool_page_bloc.h"

#include <QFont>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString describe(const RouteSettings &route)
{
    // Null arguments give the plain word "null"; others are printed as JSON indented by two
    // spaces.
    if (route.arguments.is_null())
        return QStringLiteral("null");
    return QString::fromStdString(route.arguments.dump(2));
}

// The title of each window kind, as its own screen will show it in its title bar.
std::optional<LangKey> titleKey(const QString &kindName)
{
    // Built once, on the first call. A kind that is not listed gives no key, and render() then
    // shows the kind's name as the title.
    static const QHash<QString, LangKey> keys = {
        {QStringLiteral("PS_SETTING"), LangKey::photoshop_connection_list},
        {QStringLiteral("ART_MERGE"), LangKey::art_merge},
        {QStringLiteral("CROP_IMG"), LangKey::expand_pic},
    };
    const auto it = keys.constFind(kindName);
    if (it == keys.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

ToolWindowPage::ToolWindowPage(const QString &kindName, std::shared_ptr<WindowController> controller,
                               const RouteSettings &route, std::shared_ptr<IMainWindowLink> mainWindow,
                               std::shared_ptr<I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_title(new QLabel(this))
    , m_arguments(new QLabel(this))
{
    // The state must be complete before the bloc is made, because ownership moves to the bloc,
    // whose constructor already reads the window id. Without a controller the id is 0 and the
    // window handle stays unset.
    auto state = std::make_unique<ToolPageState>();
    state->kindName = kindName;
    state->windowId = controller ? controller->windowId() : 0;
    state->routeSettings = route;
    if (controller)
        state->windowController = std::make_shared<FleetWindowHandle>(controller);
    // Uses m_texts, since the texts parameter was moved into it.
    m_bloc = std::make_unique<ToolPageBloc>(std::move(state), std::move(mainWindow), m_texts);

    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xFF424242));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(sd(22));
    m_title->setFont(titleFont);
    m_arguments->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_arguments->setWordWrap(true);
    m_arguments->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *layout = new QVBoxLayout(this);
    const int margin = qRound(sd(24));
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_title);
    // The stretch factor gives the spare height to the arguments, which start at the top left and
    // wrap.
    layout->addWidget(m_arguments, 1);

    connect(m_bloc.get(), &BlocBase::stateChanged, this, &ToolWindowPage::render);
    // The view takes the window's calls onto the bus and tells the main window to mask its panel.
    MultiWindowTools::installBusHandler();
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    // Registration runs as a guarded task, and the constructor does not use its result.
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::registerHotkeys(); });
    // Fills the labels at once from the initial state. The init event must come after the
    // connection above, or the page could miss the change to INITED and its report.
    render();
    m_bloc->add(ToolPageInitEvent{});
}

ToolWindowPage::~ToolWindowPage()
{
    // Closes the bloc while the labels that render() writes to still exist.
    m_bloc->close();
}

QString ToolWindowPage::argumentsText() const
{
    return m_arguments->text();
}

QString ToolWindowPage::titleText() const
{
    return m_title->text();
}

void ToolWindowPage::render()
{
    const ToolPageState &state = m_bloc->state();
    const std::optional<LangKey> key = titleKey(state.kindName);
    // Kind CROP_IMG in window 3 without a language service gives "CROP_IMG (3)"; with one, the
    // translated title stands before the number.
    const QString title = QStringLiteral("%1 (%2)").arg(m_texts && key ? m_texts->text(*key) : state.kindName).arg(state.windowId);
    // Compared before the label is set, so a redraw with the same title records nothing, while a
    // language change that alters the title adds a record.
    if (title != m_title->text() && m_texts)
        StartupTrace::record("texts", Json{{"windowId", state.windowId},
                                           {"lang", langCode(m_texts->currentLang()).toStdString()},
                                           {"title", title.toStdString()}});
    m_title->setText(title);
    m_arguments->setText(state.routeSettings ? describe(*state.routeSettings) : QString());
    // m_reported limits the page record to one, however often the page redraws. The label is
    // already filled here, so "shown" is the text on screen.
    if (state.viewStat == ViewStat::INITED && !m_reported) {
        m_reported = true;
        StartupTrace::record("page", Json{{"kind", state.kindName.toStdString()},
                                          {"windowId", state.windowId},
                                          {"shown", m_arguments->text().toStdString()}});
    }
}
