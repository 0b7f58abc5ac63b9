// The advanced, generate-again and result sections and the bottom bar of the generation panel.
#include "panel/generate_results_section.h"

#include "core/i18n.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_panel_manager.h"
#include "panel/generation_panel_services.h"
#include "panel/image_gen_item_view.h"
#include "panel/index_bloc.h"
#include "panel/panel_box.h"
#include "panel/panel_ports.h"
#include "panel/panel_sections.h"
#include "panel/panel_texts.h"
#include "photoshop/i_usage_log_sink.h"
#include "ui/controls/common_tap.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/lists/reorderable_grid.h"
#include "ui/web_link_opener.h"
#include "winkit/button_rules.h"
#include "winkit/generate_button.h"
#include "winkit/panel_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Keeps references, so the four objects must outlive the section. render uses widgets made by
// buildGenerateAgain, buildResults and buildBottomBar, so all three must have run before it.
GenerateResultsSection::GenerateResultsSection(IndexBloc &bloc, const GenerationPanelServices &services,
                                               PanelTexts &texts, const WebLinkOpener &links)
    : m_bloc(bloc)
    , m_services(services)
    , m_texts(texts)
    , m_links(links)
{
}

// The text and the arrow share one face inside the tap, so the row acts as a single target.
QWidget *GenerateResultsSection::buildAdvanced()
{
    auto *face = new QWidget;
    face->setFixedHeight(PanelLook::px(24));
    auto *line = PanelLook::row(face);
    line->addWidget(m_texts.label("advanced", 16));
    line->addStretch(1);
    line->addWidget(PanelLook::icon(*m_texts.tables(), LangImgKey::ic_arrow_right, 16));
    return new CommonTap([this] { m_bloc.add(IndexAdvancedEvent{}); }, face);
}

QWidget *GenerateResultsSection::buildGenerateAgain()
{
    auto *panel = new QWidget;
    auto *line = PanelLook::row(panel, 6);
    line->addWidget(m_texts.tipTitle("generate_image", "generate_image_prompts"));
    line->addStretch(1);
    auto *face = new QWidget;
    auto *faceRow = PanelLook::row(face, 4);
    faceRow->addWidget(PanelLook::icon(*m_texts.tables(), LangImgKey::ic_again, 16));
    faceRow->addWidget(m_texts.label("one_more", 13, PanelLook::link));
    m_again = new CommonTap(
        [this] {
            // The usage sink is optional: without one the log entry is skipped and the new
            // generation is still asked for. The entry goes first, so it names the operation as it
            // stood at the tap.
            if (m_services.usage)
                m_services.usage->send(QStringLiteral("generate_again"),
                                       QStringLiteral("type - AIOperateKey.")
                                           + AIOperateKeyExtension::name(m_services.holder->aiParams.operateKey));
            m_bloc.add(AICreateAgainEvent{});
        },
        face);
    m_again->setObjectName(QStringLiteral("generateAgain"));
    line->addWidget(m_again);
    return panel;
}

// Stacks an empty-gallery placeholder and the grid of results; renderResults shows one of the two.
// The grid's callbacks use this section, so it must outlive the grid.
QWidget *GenerateResultsSection::buildResults()
{
    using PanelLook::px;
    auto *panel = new QWidget;
    auto *stack = PanelLook::column(panel);
    m_gallery = new QWidget;
    m_gallery->setObjectName(QStringLiteral("emptyGallery"));
    auto *galleryRow = PanelLook::row(m_gallery);
    // Two cells and a gap of 10 fill the content width: a width of 300 would give cells of 145.
    // The grid below is given the same 2 and 10, so change them together.
    const double cell = (PanelLook::contentWidth - 10) / 2;
    auto *galleryBox = new PanelBox(PanelLook::field, 6);
    galleryBox->setFixedSize(px(cell), px(cell));
    auto *inside = PanelLook::row(galleryBox);
    inside->addWidget(PanelLook::icon(*m_texts.tables(), LangImgKey::ic_gallery, 40), 0, Qt::AlignCenter);
    galleryRow->addWidget(galleryBox);
    galleryRow->addStretch(1);
    stack->addWidget(m_gallery);

    m_grid = new ReorderableGrid(
        [this](const QString &pid) -> QWidget * {
            // The grid knows results by pid alone, so the item is looked up here when a cell is
            // needed. A pid no longer in the list gets a blank widget instead of null.
            for (const std::shared_ptr<ImageListItem> &item : m_services.holder->imgList)
                if (item->pid == pid)
                    return new ImageGenItemView(m_services.tiles, item, m_texts.tables(), m_services.tipDialogs);
            return new QWidget;
        },
        ReorderableGridLayout{2, 10, 1.0});
    // The order lives in memory only: each move is applied to the results as the grid reports it.
    QObject::connect(m_grid, &ReorderableGrid::orderChanged, m_grid, [this](const QList<OrderUpdateEntity> &updates) {
        // The moves are applied one after another to the holder's own list, so the indexes of a
        // later move refer to the list as the earlier ones left it.
        QList<std::shared_ptr<ImageListItem>> &results = m_services.holder->imgList;
        for (const OrderUpdateEntity &update : updates) {
            // takeAt needs a valid index, so a move from outside the list is skipped.
            if (update.originalOrderId < 0 || update.originalOrderId >= results.size())
                continue;
            const std::shared_ptr<ImageListItem> moved = results.takeAt(update.originalOrderId);
            // The size is read after the removal, so the upper bound means the end of the list.
            // Moving 0 to 2 in A, B, C leaves B, C and then inserts A at 2, giving B, C, A.
            results.insert(std::clamp<qsizetype>(update.updatedOrderId, 0, results.size()), moved);
        }
        // Records the new order as already shown; otherwise the next renderResults would see a
        // difference and hand the grid its keys again.
        m_shownKeys.clear();
        for (const auto &item : results)
            m_shownKeys.append(item->pid);
        m_grid->setKeys(m_shownKeys);
    });
    stack->addWidget(m_grid);
    return panel;
}

// Builds the tip strip above the generate button. Both texts of the strip start empty and are
// filled by renderBottom, which also decides whether the strip and its link are shown.
QWidget *GenerateResultsSection::buildBottomBar()
{
    using PanelLook::px;
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto *stack = PanelLook::column(bar, 4);
    stack->setContentsMargins(px(PanelLook::margin), px(4), px(PanelLook::margin), px(10));
    m_tipStrip = new QWidget;
    m_tipStrip->setObjectName(QStringLiteral("tipStrip"));
    m_tipStrip->setFixedHeight(px(tipStripHeight));
    auto *tipRow = PanelLook::row(m_tipStrip, 2);
    tipRow->addStretch(1);
    m_tipText = PanelLook::label(QString(), 12, PanelLook::dimText);
    tipRow->addWidget(m_tipText);
    m_tipLink = PanelLook::label(QString(), 12, PanelLook::link);
    // renderBottom reaches this tap as the label's parentWidget, so no other widget may be put
    // between the two.
    auto *linkTap = new CommonTap([this] { openHelp(); }, m_tipLink);
    linkTap->setObjectName(QStringLiteral("tipLink"));
    tipRow->addWidget(linkTap);
    tipRow->addStretch(1);
    stack->addWidget(m_tipStrip);
    m_generate = new GenerateButton([this] { onGenerateTap(); });
    m_generate->setFixedHeight(px(GenerateButton::designHeight));
    stack->addWidget(m_generate);
    m_bottomBar = bar;
    return bar;
}

// Gives null before buildResults has run, and also for a blank cell, which the cast rejects
// because it is no ImageGenItemView.
ImageGenItemView *GenerateResultsSection::tile(const QString &pid) const
{
    return m_grid ? qobject_cast<ImageGenItemView *>(m_grid->cellWidget(pid)) : nullptr;
}

// The help section follows the operation at the moment of the tap. renderBottom words the link by
// the same test, so the two choices must stay in step.
void GenerateResultsSection::openHelp()
{
    const bool upscaling = m_services.holder->aiParams.operateKey == AIOperateKey::non_destructive;
    const QUrl section = TipDialogWidgets::HelpLinks::section(upscaling ? QStringLiteral("non-destructive-upscaling")
                                                                        : QStringLiteral("faster-generation"));
    m_links.open(section.toString());
}

// Acts by the look derived from the generation state, the same derivation renderBottom paints
// from, so a tap answers to what that state shows.
void GenerateResultsSection::onGenerateTap()
{
    const AIPanelManager &holder = *m_services.holder;
    const auto toast = [this](const QString &message) {
        if (m_services.tiles.dialogs)
            m_services.tiles.dialogs->toast(message);
    };
    switch (ButtonRules::buttonLook(holder.genState)) {
    case ButtonRules::ButtonLook::active:
        // While the check is under way the tap gives a message and starts nothing.
        if (holder.checkPsState)
            toast(QStringLiteral("Photoshop检测中"));
        else
            m_bloc.add(AICreateEvent{});
        return;
    case ButtonRules::ButtonLook::inactive:
        toast(m_texts.text("obtain_ps_area_tip"));
        return;
    case ButtonRules::ButtonLook::progress:
        // A tap during a generation does not cancel it directly: the cancel event is sent from the
        // callback given to the dialog. Without tip dialogs the tap does nothing. The callback
        // holds the bloc's address, so the bloc must still exist when the event is added.
        if (m_services.tipDialogs) {
            m_services.tipDialogs->showCancelGenDialog([button = m_generate, bloc = &m_bloc] {
                if (button)
                    bloc->add(CancelAITaskEvent{});
            });
        }
        return;
    }
}

void GenerateResultsSection::render()
{
    m_again->setVisible(m_services.holder->showGenAgain);
    renderResults();
    renderBottom();
}

void GenerateResultsSection::renderResults()
{
    const AIPanelManager &holder = *m_services.holder;
    // Results are compared by pid and order, so a change inside an item that keeps its pid does
    // not reach the grid from here.
    QStringList keys;
    keys.reserve(holder.imgList.size());
    for (const auto &item : holder.imgList)
        keys.append(item->pid);
    // Set before the early return below, so the right one of the two shows even when the keys are
    // unchanged, as at a first render without results.
    m_gallery->setVisible(keys.isEmpty());
    m_grid->setVisible(!keys.isEmpty());
    // A progress tick leaves the results alone: the grid is handed its keys only when they changed.
    if (keys == m_shownKeys)
        return;
    m_shownKeys = keys;
    m_grid->setKeys(keys);
}

// Gathers the facts of the generation first, then derives the button's text and look and the tip
// strip from them.
void GenerateResultsSection::renderBottom()
{
    const IndexState &state = m_bloc.state();
    const AIPanelManager &holder = *m_services.holder;
    ButtonRules::ButtonFacts facts;
    facts.state = holder.genState;
    facts.operation = holder.aiParams.operateKey;
    facts.progress = holder.genProgress;
    facts.waitCount = holder.waitCount;
    const LangLookup lang = [tables = m_texts.tables()](const QString &key) { return tables->textSpecial(key); };
    // The running generation's own engine: the panel may have taken another one since it began.
    const std::shared_ptr<AbsAIEngine> engine = m_bloc.runningEngine();
    // Without a running generation the kind keeps its default value, and the strip's test below
    // works with that.
    if (engine)
        facts.engineKind = engine->entity().engine;
    // A running engine other than the panel's gives its own name. Otherwise the name comes from
    // the current list entry, and with no entry it stays empty.
    if (engine && engine != state.aiEngine)
        facts.engineName = engine->entity().name(lang);
    else if (state.curEngineCfg)
        facts.engineName = state.curEngineCfg->name(lang);
    const QString buttonText = ButtonRules::generateText(facts, lang);
    // A text that begins with the engine's name gives way in the name, never in the state.
    const qsizetype elidable = !facts.engineName.isEmpty() && buttonText.startsWith(facts.engineName) ? facts.engineName.size() : -1;
    // elidable is the length of the name at the start of the text: 5 for a name such as "Local".
    // It is -1 when the text starts otherwise or the name is empty; without the empty test it
    // would be 0, since any text starts with an empty one.
    m_generate->show(ButtonRules::buttonLook(facts.state), buttonText, facts.progress, elidable);

    const bool strip = PanelSections::showsTipStrip(facts.engineKind, facts.state);
    // isVisible would be false whenever the bar itself is hidden; isVisibleTo tells whether the
    // strip would show along with the bar.
    if (m_tipStrip->isVisibleTo(m_bottomBar) != strip)
        m_tipStrip->setVisible(strip);
    if (strip) {
        m_tipText->setText(holder.genTip);
        // The link belongs to one tip, recognised by its exact text.
        const bool link = holder.genTip == AIPanelManager::fastHint;
        // Hides the tap around the label, so no clickable area is left beside a tip without a
        // link.
        m_tipLink->parentWidget()->setVisible(link);
        if (link)
            m_tipLink->setText(facts.operation == AIOperateKey::non_destructive
                                   ? m_texts.text("click_find_help") + QStringLiteral(" >")
                                   : QStringLiteral("请") + m_texts.text("click_to_know") + QStringLiteral(" >"));
    }
}
