// The generation panel's page, which composes its sections in a scrolling list over a bottom bar.
#include "panel/index_view.h"

#include "core/i18n.h"
#include "core/json.h"
#include "engine/ai_panel_manager.h"
#include "panel/engine_operation_section.h"
#include "panel/generate_results_section.h"
#include "panel/generation_panel_services.h"
#include "panel/index_bloc.h"
#include "panel/panel_box.h"
#include "panel/panel_ports.h"
#include "panel/panel_sections.h"
#include "panel/panel_texts.h"
#include "panel/prompt_section.h"
#include "panel/size_upscaling_section.h"
#include "platform/startup_trace.h"
#include "platform/widget_trace.h"
#include "ui/controls/dropdown_btn.h"
#include "winkit/generate_button.h"
#include "winkit/panel_look.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

// The services and the bloc are kept as references, so both must outlive the view. Members
// initialise in the header's order, which puts the texts and the link opener before the sections
// that borrow them and destroys them after those sections. The body makes the widgets once, and
// the closing render() gives them their first content and visibility.
IndexView::IndexView(IndexBloc &bloc, const GenerationPanelServices &services, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_services(services)
    , m_texts(std::make_unique<PanelTexts>(services.texts, services.tipDialogs))
    , m_links(services.uix, services.texts,
              [windows = services.windows](const QString &url) { return windows && windows->launchWeb(url); })
    , m_engine(std::make_unique<EngineOperationSection>(bloc, services, *m_texts, m_links))
    , m_prompt(std::make_unique<PromptSection>(bloc, services, *m_texts))
    , m_size(std::make_unique<SizeUpscalingSection>(bloc, services, *m_texts))
    , m_results(std::make_unique<GenerateResultsSection>(bloc, services, *m_texts, m_links))
{
    using PanelLook::px;
    setObjectName(QStringLiteral("indexView"));
    // Child widgets inherit this font and the palette below unless they set their own, so the
    // sections start from the panel's look.
    setFont(PanelLook::font(14));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, PanelLook::page);
    colours.setColor(QPalette::Base, PanelLook::field);
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width. With the horizontal bar off, a section whose minimum
    // width exceeds the viewport is cut off rather than scrolled to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QWidget#panelList { background: #303030; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #6A6A6A; border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // Made without a parent: setWidget() below hands ownership to the scroll area. The layout has
    // to be on the list before that call, because Qt does not show a scrolled widget whose layout
    // is added afterwards.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("panelList"));
    m_list->setAutoFillBackground(true);
    m_sections = new QVBoxLayout(m_list);
    m_sections->setContentsMargins(px(PanelLook::margin), px(12), px(PanelLook::margin), 0);
    m_sections->setSpacing(px(12));
    m_scroll->setWidget(m_list);

    // The object name is the key by which section() and render() find a section again, so a name
    // changed here must change there too. The order of the calls is the order on screen.
    const auto add = [this](QWidget *section, const char *name) {
        section->setObjectName(QString::fromLatin1(name));
        m_sections->addWidget(section);
    };
    add(m_engine->buildEngine(), "enginePanel");
    // This divider and the next are not touched by render(), so they stay for every operation,
    // unlike the two further down.
    m_sections->addWidget(divider(QStringLiteral("engineDivider")));
    add(m_engine->buildOperation(), "operationPanel");
    m_sections->addWidget(divider(QStringLiteral("operationDivider")));
    add(m_engine->buildTarget(), "targetPanel");
    add(m_size->buildUpscaling(), "upscalingPanel");
    add(m_prompt->build(), "promptPanel");
    add(m_size->buildSize(), "sizePanel");
    m_sections->addWidget(divider(QStringLiteral("promptDivider")));
    add(m_results->buildAdvanced(), "advancedRow");
    m_sections->addWidget(divider(QStringLiteral("resultsDivider")));
    add(m_results->buildGenerateAgain(), "generateAgainRow");
    add(m_results->buildResults(), "resultGrid");
    // The last section can be scrolled clear of the bottom bar.
    auto *bottomSpace = new QWidget;
    bottomSpace->setFixedHeight(px(GenerateResultsSection::barHeight + GenerateResultsSection::tipStripHeight + 12));
    m_sections->addWidget(bottomSpace);
    // Takes up spare height when the sections are shorter than the viewport, so they stay packed
    // at the top instead of spreading out.
    m_sections->addStretch(1);

    // The bar is a child of the view and not of the list, so it stays in place while the list
    // scrolls; layoutBottomBar() positions it.
    m_bottomBar = m_results->buildBottomBar();
    m_bottomBar->setParent(this);
    // The bar hides the list that scrolls under it.
    m_bottomBar->setAutoFillBackground(true);
    render();
}

// Defined here because the header only forward-declares the section classes, and unique_ptr needs
// the complete types to delete them.
IndexView::~IndexView() = default;

// Looks only at the list's direct children, so a widget of the same name nested inside a section
// is not found. Returns null for an unknown name.
QWidget *IndexView::section(const QString &name) const
{
    return m_list->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

GenerateButton *IndexView::generateButton() const
{
    return m_results->generateButton();
}

ReorderableGrid *IndexView::resultGrid() const
{
    return m_results->resultGrid();
}

ImageGenItemView *IndexView::tile(const QString &pid) const
{
    return m_results->tile(pid);
}

QWidget *IndexView::tipStrip() const
{
    return m_results->tipStrip();
}

QLineEdit *IndexView::widthField() const
{
    return m_size->widthField();
}

QLineEdit *IndexView::heightField() const
{
    return m_size->heightField();
}

QPlainTextEdit *IndexView::promptField() const
{
    return m_prompt->field();
}

// The line comes back without a parent, so the caller must put it into a layout, which then takes
// it over. Its height is one unscaled pixel, unlike the px() sizes elsewhere.
QWidget *IndexView::divider(const QString &name)
{
    auto *line = new PanelBox(PanelLook::divider, 0);
    line->setObjectName(name);
    line->setFixedHeight(1);
    return line;
}

// Can be called repeatedly: visibility is settled first, then the texts, then each section's
// content, and last the bar's place.
void IndexView::render()
{
    const PanelSections::Visible shown = PanelSections::forOperation(m_services.holder->aiParams.operateKey);
    const auto show = [this](const char *name, bool visible) {
        // isVisibleTo() asks whether the section would show if the list did. Plain isVisible() is
        // false for everything while the panel is hidden, so a section due to be hidden would be
        // skipped here and then appear with the panel.
        if (QWidget *widget = section(QString::fromLatin1(name)); widget && widget->isVisibleTo(m_list) != visible)
            widget->setVisible(visible);
    };
    show("targetPanel", shown.target);
    show("upscalingPanel", shown.upscaling);
    show("promptPanel", shown.prompt);
    show("sizePanel", shown.size);
    show("promptDivider", shown.promptDivider);
    show("advancedRow", shown.advanced);
    show("resultsDivider", shown.resultsDivider);
    show("generateAgainRow", shown.generateAgain);
    show("resultGrid", shown.results);

    // A retranslation comes before the sections render, so they draw with the current texts.
    if (m_texts->retranslate())
        m_engine->retranslate();
    m_engine->render(shown.target);
    m_prompt->render();
    // The flag folds several renders in one pass of the event loop into one record. The zero timer
    // runs after this render has finished, and is dropped if the view is destroyed first.
    if (StartupTrace::enabled() && !m_promptRecordPending) {
        m_promptRecordPending = true;
        QTimer::singleShot(0, this, &IndexView::recordPrompt);
    }
    m_size->render(shown.upscaling);
    m_results->render();
    // Comes after the results section has rendered, since the bar it built may now ask for another
    // height.
    layoutBottomBar();
    if (StartupTrace::enabled() && !m_panelRecordPending) {
        m_panelRecordPending = true;
        QTimer::singleShot(0, this, &IndexView::recordPanel);
    }
}

void IndexView::recordPanel()
{
    // Cleared before any return; otherwise one call on a hidden panel would block all later
    // records.
    m_panelRecordPending = false;
    GenerateButton *generate = generateButton();
    if (!isVisible() || !generate->isVisible())
        return;
    const AIPanelManager &holder = *m_services.holder;
    const auto conn = m_bloc.state().connState;
    Json fields{{"windowId", 0},
                {"nativeWindow", qulonglong(window()->winId())},
                {"operation", AIOperateKeyExtension::name(holder.aiParams.operateKey).toStdString()},
                {"connected", conn == AIConnState::connected},
                {"generation", enumAIStateText(holder.genState).toStdString()},
                {"generate", WidgetTrace::centreOf(generate)},
                {"operationDropdown", WidgetTrace::centreOf(m_engine->operationDropdown())}};
    // Every progress tick renders the panel: only a change is worth a record.
    std::string dumped = fields.dump();
    // The fields hold the generation state but no progress figure, so a tick from 10 to 11 percent
    // gives the same text and ends here.
    if (dumped == m_panelRecorded)
        return;
    m_panelRecorded = std::move(dumped);
    StartupTrace::record("mainPanel", std::move(fields));
}

void IndexView::recordPrompt()
{
    // Cleared first, as in recordPanel(). There is no comparison with the last record here, so an
    // unchanged prompt is written again.
    m_promptRecordPending = false;
    if (!isVisible())
        return;
    const IndexState &state = m_bloc.state();
    // The generation panel lives only in the main window, window 0.
    StartupTrace::record("panelPrompt", Json{{"windowId", 0},
                                             {"nativeWindow", qulonglong(window()->winId())},
                                             {"prompt", state.promptEditCtrl->text().toStdString()},
                                             {"negativePrompt", state.negativePromptEditCtrl->text().toStdString()},
                                             {"promptWords", WidgetTrace::centreOf(m_prompt->wordsButton())},
                                             {"operate", AIOperateKeyExtension::name(m_services.holder->aiParams.operateKey).toStdString()},
                                             {"connected", state.connState == AIConnState::connected},
                                             {"busy", m_services.holder->genState != EnumAIState::Normal},
                                             {"generate", WidgetTrace::centreOf(generateButton())}});
}

// Pins the bar to the bottom edge at full width: in a view of 400 by 700 with a size hint 80 high,
// it gets y 620 and height 80. Raising it keeps it above the scroll area, which covers the same
// ground.
void IndexView::layoutBottomBar()
{
    const int height = m_bottomBar->sizeHint().height();
    const QRect wanted(0, this->height() - height, width(), height);
    if (m_bottomBar->geometry() != wanted)
        m_bottomBar->setGeometry(wanted);
    m_bottomBar->raise();
}

// The view has no layout of its own, so both children are placed by hand. The scroll area takes
// the whole rectangle, including the part under the bar, which is why the list ends in a spacer.
void IndexView::resizeEvent(QResizeEvent *)
{
    m_scroll->setGeometry(rect());
    layoutBottomBar();
}

void IndexView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), PanelLook::page);
}

#include "moc_index_view.cpp"
