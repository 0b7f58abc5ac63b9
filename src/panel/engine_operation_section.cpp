// The engine, operation and target sections of the generation panel.
#include "panel/engine_operation_section.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "engine/ai_panel_manager.h"
#include "fleet/enum_window.h"
#include "model/global_const.h"
#include "panel/generation_panel_services.h"
#include "panel/index_bloc.h"
#include "panel/panel_box.h"
#include "panel/panel_ports.h"
#include "panel/panel_sections.h"
#include "panel/panel_texts.h"
#include "ui/controls/ai_conn_state_view.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/elided_label.h"
#include "ui/controls/icon_tap.h"
#include "ui/web_link_opener.h"
#include "winkit/panel_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Keeps references, so the four objects must outlive the section. The widget pointers are null
// until the build methods run: render needs buildEngine and buildOperation first, and buildTarget
// too when it is called with true.
EngineOperationSection::EngineOperationSection(IndexBloc &bloc, const GenerationPanelServices &services,
                                               PanelTexts &texts, const WebLinkOpener &links)
    : m_bloc(bloc)
    , m_services(services)
    , m_texts(texts)
    , m_links(links)
{
}

// Builds two faces for the same place, the invitation and the engine box; renderEngine shows one
// and hides the other. The panel is returned without a parent, so the caller has to place it.
QWidget *EngineOperationSection::buildEngine()
{
    using PanelLook::px;
    const I18N &tables = *m_texts.tables();
    auto *panel = new QWidget;
    auto *stack = PanelLook::column(panel);
    // Shared by the settings icon and the engine box. The windows port is copied when the row is
    // built, and without one a tap does nothing.
    const auto openEngines = [windows = m_services.windows] {
        if (windows)
            windows->open(EnumWindow::AI_ENGINE_LIST, std::nullopt);
    };

    // No engine: the invitation to connect one; only the settings icon opens the list.
    m_engineNone = new PanelBox(PanelLook::box, 6);
    m_engineNone->setObjectName(QStringLiteral("engineNone"));
    m_engineNone->setFixedHeight(px(44));
    auto *none = PanelLook::row(m_engineNone, 8);
    none->setContentsMargins(px(12), 0, px(12), 0);
    none->addStretch(1);
    none->addWidget(m_texts.label("click_conn_ai", 14, PanelLook::link));
    none->addStretch(1);
    auto *settingsIcon = new IconTap(openEngines, PanelLook::icon(tables, LangImgKey::ic_ai_settings, 20));
    settingsIcon->setObjectName(QStringLiteral("engineSettings"));
    none->addWidget(settingsIcon);
    stack->addWidget(m_engineNone);

    // An engine: its name and connection; the whole box opens the list.
    auto *content = new PanelBox(PanelLook::box, 6);
    content->setFixedHeight(px(44));
    auto *line = PanelLook::row(content, 8);
    line->setContentsMargins(px(12), 0, px(12), 0);
    m_engineName = new ElidedLabel;
    m_engineName->setFont(PanelLook::font(14));
    QPalette nameColours = m_engineName->palette();
    nameColours.setColor(QPalette::WindowText, Qt::white);
    m_engineName->setPalette(nameColours);
    m_engineName->setObjectName(QStringLiteral("engineName"));
    // The name is the one item with a stretch, so it takes the width left over by the state, the
    // separator and the icon.
    line->addWidget(m_engineName, 1);
    // A starting value: renderEngine replaces it as soon as the bloc's state differs.
    m_connState = new AIConnStateView(AIConnState::connecting, m_texts.tables());
    line->addWidget(m_connState);
    auto *separator = new PanelBox(PanelLook::divider, 0);
    separator->setFixedSize(1, px(16));
    line->addWidget(separator);
    line->addWidget(PanelLook::icon(tables, LangImgKey::ic_ai_settings, 20));
    // The tap wraps the whole content, so hiding it in renderEngine hides the name and the
    // connection state together.
    m_engineBox = new CommonTap(openEngines, content);
    m_engineBox->setObjectName(QStringLiteral("engineBox"));
    stack->addWidget(m_engineBox);
    return panel;
}

QWidget *EngineOperationSection::buildOperation()
{
    auto *panel = new QWidget;
    auto *stack = PanelLook::column(panel, 8);
    stack->addWidget(m_texts.tipTitle("ai_draw", "ill_ai_operate"));
    // Looks the texts up at each call, so the same lambda serves the first fill and the refill
    // after a language switch.
    const auto labels = [tables = m_texts.tables()] {
        QStringList labels;
        for (const AIOperateKey key : GlobalConst::aiOperateList())
            labels.append(AIOperateKeyExtension::value(key, [&tables](const QString &k) { return tables->textSpecial(k); }));
        return labels;
    };
    // The event carries the label as shown, not the operation's key. value(0) gives an empty text
    // for an empty list, where indexing would be invalid.
    m_operation = new DropdownBtn(labels(), PanelLook::contentWidth, PanelLook::fieldHeight, 8 * DropdownBtn::entryHeight,
                                  [this](const QString &label) { m_bloc.add(ChangeAIOperationEvent{label}); },
                                  labels().value(0));
    m_operation->setObjectName(QStringLiteral("operationDropdown"));
    // The value shown follows at the next render, in the language of the new items.
    m_texts.redrawOnSwitch([this, labels] { m_operation->setItems(labels()); });
    stack->addWidget(m_operation);
    return panel;
}

QWidget *EngineOperationSection::buildTarget()
{
    auto *panel = new QWidget;
    auto *stack = PanelLook::column(panel, 8);
    auto *title = new QWidget;
    auto *titleRow = PanelLook::row(title);
    titleRow->addWidget(m_texts.tipTitle("ai_target", "ill_target"));
    titleRow->addStretch(1);
    // The tutorial's address is asked for at the tap, not when the panel is built.
    m_expandLink = new CommonTap([this] { m_links.open(Constants::expandTutorial()); },
                                 m_texts.label("how_to_expand_pic", 13, PanelLook::link));
    m_expandLink->setObjectName(QStringLiteral("expandLink"));
    titleRow->addWidget(m_expandLink);
    stack->addWidget(title);
    // Empty until render chooses the text for the current operation.
    m_targetText = PanelLook::label(QString(), 14, PanelLook::dimText);
    m_targetText->setObjectName(QStringLiteral("targetText"));
    m_targetText->setWordWrap(true);
    stack->addWidget(m_targetText);
    return panel;
}

// Brings the widgets in line with the holder and the bloc's state; it changes neither of them.
void EngineOperationSection::render(bool target)
{
    renderEngine();
    const AIOperateKey operation = m_services.holder->aiParams.operateKey;
    const LangLookup lang = [tables = m_texts.tables()](const QString &key) { return tables->textSpecial(key); };
    const QString chosen = AIOperateKeyExtension::value(operation, lang);
    // An unchanged value is not set again. After a language switch the same operation has another
    // label, so this test also brings the shown value into the new language.
    if (m_operation->value() != chosen)
        m_operation->setValue(chosen);
    // Without the target panel its widgets are left untouched and keep their last text; the next
    // render with true refreshes them.
    if (target) {
        m_targetText->setText(m_texts.text(PanelSections::targetKey(operation).toLatin1().constData()));
        m_expandLink->setVisible(operation == AIOperateKey::expand_pic);
    }
}

void EngineOperationSection::renderEngine()
{
    const IndexState &state = m_bloc.state();
    // Both conditions are needed: a disconnected engine that has an entry still shows its name and
    // state, and a test still connecting without an entry shows the box with an empty name.
    const bool noEngine = state.connState == AIConnState::disconnected && !state.curEngineCfg;
    m_engineNone->setVisible(noEngine);
    m_engineBox->setVisible(!noEngine);
    // The hidden box keeps its old name and state; the render that shows it again sets both.
    if (noEngine)
        return;
    const LangLookup lang = [tables = m_texts.tables()](const QString &key) { return tables->textSpecial(key); };
    m_engineName->setFullText(state.curEngineCfg ? state.curEngineCfg->name(lang) : QString());
    if (m_connState->state() != state.connState)
        m_connState->setState(state.connState);
}

// Covers the connection state alone: the drop-down's items are refilled by the callback from
// buildOperation, and its value follows in render. Needs buildEngine to have run.
void EngineOperationSection::retranslate()
{
    m_connState->retranslate();
}

// Null until buildOperation has run.
QWidget *EngineOperationSection::operationDropdown() const
{
    return m_operation;
}
