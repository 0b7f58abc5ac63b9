/*
 * Builds the panel's widgets once and afterwards only updates them: a state change of either the
 * panel's logic or the window's logic runs render(), which reads both states and the history
 * afresh. User actions go the other way, as calls or events to one of the two logic objects, and
 * the widgets change when the resulting state comes back. The tab bar is the exception to building
 * once, since it is replaced when the number of tabs changes.
 */
#include "expand/extend_image_panel_view.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "engine/ai_panel_manager.h"
#include "expand/crop_image_bloc.h"
#include "expand/extend_history_strip.h"
#include "expand/extend_image_manager.h"
#include "expand/extend_image_panel_bloc.h"
#include "expand/extend_prompt_box.h"
#include "platform/screen_adapter2.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/insert_btn.h"
#include "toolwin/win_widget_util.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "winkit/generate_button.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedWidth(d(2));
    line->setAutoFillBackground(true);
    QPalette colours = line->palette();
    colours.setColor(QPalette::Window, AIWinTapBar::line);
    line->setPalette(colours);
    return line;
}

} // namespace

ExtendImagePanelView::ExtendImagePanelView(ExtendImagePanelBloc &bloc, CropImageBloc &parentBloc, Services services,
                                           QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_parent(parentBloc)
    , m_s(std::move(services))
{
    setObjectName(QStringLiteral("extendImagePanelView"));
    setFixedHeight(d(designHeight));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_bodies = new QStackedWidget;
    m_bodies->setFixedHeight(d(bodyHeight));
    m_bodies->setAutoFillBackground(true);
    QPalette colours = m_bodies->palette();
    colours.setColor(QPalette::Window, AIWinTapBar::contentFill);
    m_bodies->setPalette(colours);
    // The order fixes the page numbers that render() and shownBody() use: settings is 0, history
    // is 1.
    m_bodies->addWidget(settingsBody());
    m_bodies->addWidget(historyBody());
    m_column->addWidget(m_bodies);
    // The tab, selection and generation state live in the window's logic, the prompts and hover in
    // the panel's, so both signals are needed. The direct call below draws the first state and
    // also creates the tab bar, which does not exist before it.
    connect(&m_bloc, &BlocBase::stateChanged, this, &ExtendImagePanelView::render);
    connect(&m_parent, &BlocBase::stateChanged, this, &ExtendImagePanelView::render);
    render();
}

QWidget *ExtendImagePanelView::settingsBody()
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(d(12), d(8), 0, d(8));
    row->setSpacing(d(12));
    ExtendPromptBox::Actions actions;
    // The box holds no logic of its own; each callback hands the action to the panel's logic,
    // whose new state then comes back through render().
    actions.typed = [this](const QString &text) { m_bloc.promptChanged(text); };
    actions.selectTab = [this](bool negative) { m_bloc.selectPromptTab(negative); };
    actions.clear = [this] { m_bloc.clearPrompt(); };
    actions.openPromptWords = [this] { m_bloc.add(ExtendImageHintEvent{}); };
    m_prompt = new ExtendPromptBox(m_s.texts, std::move(actions));
    row->addWidget(m_prompt, 30);
    row->addWidget(divider());
    auto *buttons = new QWidget;
    buttons->setFixedWidth(d(392));
    auto *box = new QHBoxLayout(buttons);
    box->setContentsMargins(d(12), 0, d(12), 0);
    box->setSpacing(d(12));
    const QString advanced = m_s.texts ? m_s.texts->text(LangKey::advanced) : QStringLiteral("advanced");
    m_advanced = getWinMainBtn(advanced, QSizeF(161, 50), QMarginsF(), [this] {
        // The window's logic keeps the dialog single; a tap outside it does not close it.
        sendEvent(HotkeyAdvance{});
        m_bloc.refresh();
    });
    m_advanced->setObjectName(QStringLiteral("advancedButton"));
    box->addWidget(m_advanced, 0, Qt::AlignVCenter);
    m_generate = generateAIButton(m_parent, m_s.texts);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    box->addWidget(m_generate, 1, Qt::AlignVCenter);
    row->addWidget(buttons);
    return body;
}

QWidget *ExtendImagePanelView::historyBody()
{
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    ExtendHistoryStrip::Actions actions;
    actions.select = [this](std::optional<ImageListItem> item) {
        // The selection belongs to the window's logic, and an empty item stands for the generating
        // tile. The panel's refresh then makes the strip draw the new ring.
        m_parent.selectItem(std::move(item));
        m_bloc.refresh();
    };
    actions.hover = [this](int index) {
        ExtendImagePanelHoverEvent event;
        event.index = index;
        m_bloc.add(event);
    };
    actions.remove = [this](const ImageListItem &item) {
        if (!m_s.tips)
            return;
        // The dialog calls back later, so the item is captured by value; a reference to the
        // strip's argument could be gone by then.
        m_s.tips->showDeleteHistoryItemDialog([this, item] {
            ExtendImagePanelHoverEvent none;
            // An event left at its default carries index -1, no hovered tile. The hover is kept by
            // position, so after the removal the old index would mean a different item.
            m_bloc.add(none);
            CropImageBloc *window = &m_parent;
            // The task captures the window's logic and the item, not this view, so it does not
            // need the view's members while it runs.
            ErrorGuard::spawn("delete", [window, item]() { return window->deleteImg(item); });
            m_bloc.refresh();
        });
    };
    m_strip = new ExtendHistoryStrip(m_s.texts, m_s.loader, std::move(actions));
    row->addWidget(m_strip, 1);
    row->addWidget(divider());
    auto *box = new QWidget;
    box->setFixedWidth(d(220));
    auto *centre = new QHBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    m_insert = new InsertBtn(m_s.texts, false, [this] {
        // Insertion works on the selected item, so without one the tap does nothing. render() sets
        // the button's look from the same condition.
        if (!m_parent.cropState().selectedItem)
            return;
        CropImageBloc *window = &m_parent;
        ErrorGuard::spawn("insert", [window]() { return window->insertHistoryToPS(); });
    });
    m_insert->setObjectName(QStringLiteral("insertButton"));
    centre->addWidget(m_insert, 0, Qt::AlignCenter);
    row->addWidget(box);
    return body;
}

void ExtendImagePanelView::retranslate()
{
    // The titles must match in number and order the ones renderTabs() built the bar with, so the
    // list is made again by the same rule from m_tabCount.
    QList<LangKey> titles{LangKey::tab_extend_img_setting};
    if (m_tabCount > 1)
        titles.append(LangKey::tab_extend_img_list);
    if (m_tabBar)
        m_tabBar->setTitles(aiWinTapTitles(titles, m_s.texts));
    setWinMainBtnText(m_advanced, m_s.texts ? m_s.texts->text(LangKey::advanced) : QStringLiteral("advanced"));
    m_prompt->retranslate();
    m_strip->retranslate();
    m_insert->retranslate();
}

int ExtendImagePanelView::shownBody() const
{
    return m_bodies->currentIndex();
}

// With an unchanged number of tabs only the selection moves. Otherwise a new bar is made: when the
// first result arrives the history stops being empty, count goes from 1 to 2, and the history
// tab's title is added. m_tabCount starts at 0 and m_tabBar at null, so the first call always
// builds.
void ExtendImagePanelView::renderTabs(int selected, int count)
{
    if (m_tabBar && count == m_tabCount) {
        m_tabBar->setSelected(selected);
        return;
    }
    QList<LangKey> titles{LangKey::tab_extend_img_setting};
    if (count > 1)
        titles.append(LangKey::tab_extend_img_list);
    AIWinTapBar *bar = getAIWinTapBar(selected, titles, [this](int index) {
        SelectTabEvent event;
        event.index = index;
        m_parent.add(event);
        m_bloc.refresh();
    }, m_s.texts);
    bar->setObjectName(QStringLiteral("extendTabBar"));
    if (m_tabBar) {
        // The layout hands back the item that held the old bar: it is ours to delete.
        delete m_column->replaceWidget(m_tabBar, bar);
        // Deletion waits for the event loop, so a handler of the old bar that is still running
        // does not lose its object.
        m_tabBar->deleteLater();
    } else {
        // The bodies are already in the column at this point, so the first bar has to go in at
        // position 0 to stand above them.
        m_column->insertWidget(0, bar);
    }
    m_tabBar = bar;
    m_tabCount = count;
}

// Safe to call repeatedly, as it derives everything from the current states. The tab count follows
// the history: 1 tab while it is empty, 2 from the first item on.
void ExtendImagePanelView::render()
{
    const CropImageState &window = m_parent.cropState();
    const ExtendImagePanelState &panel = m_bloc.state();
    const QList<ImageListItem> &history = m_parent.store().getHistoryList();
    renderTabs(window.selectedTab, history.isEmpty() ? 1 : 2);
    const int body = window.selectedTab != 0 ? 1 : 0;
    if (m_bodies->currentIndex() != body)
        m_bodies->setCurrentIndex(body);
    m_prompt->show(panel.promptController, panel.isNegative, m_bloc.promptEditable());
    m_strip->show(history, m_parent.holder().isStateGenerating(),
                  window.selectedItem ? window.selectedItem->pid : QString(), panel.hoverIndex);
    m_insert->setEnabledLook(window.selectedItem.has_value());
}

#include "moc_extend_image_panel_view.cpp"
