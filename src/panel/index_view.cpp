#include "panel/index_view.h"

#include "core/i18n.h"
#include "core/json.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_panel_manager.h"
#include "fleet/enum_window.h"
#include "model/global_const.h"
#include "panel/generate_button.h"
#include "panel/generation_panel_services.h"
#include "panel/image_gen_item_view.h"
#include "panel/index_bloc.h"
#include "panel/panel_look.h"
#include "panel/panel_ports.h"
#include "panel/panel_sections.h"
#include "photoshop/i_usage_log_sink.h"
#include "platform/startup_trace.h"
#include "ui/ai_conn_state_view.h"
#include "ui/common_tap.h"
#include "ui/dropdown_btn.h"
#include "ui/elided_label.h"
#include "ui/icon_tap.h"
#include "ui/picture_icon.h"
#include "ui/reorderable_grid.h"
#include "ui/tip_dialog_widgets.h"
#include "ui/tip_title.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using PanelLook::px;

constexpr double contentWidth = PanelLook::designWidth - 2 * PanelLook::margin;
constexpr double fieldHeight = 36;
constexpr double promptBoxHeight = 120;
constexpr double bottomBarHeight = 64;
constexpr double tipStripHeight = 24;

// A plain box in the panel's colours with rounded corners.
class Box : public QWidget {
public:
    explicit Box(QColor fill, double radius = 4, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_fill(fill)
        , m_radius(radius)
    {
    }
    void setBorder(bool border)
    {
        m_border = border;
        update();
    }
    void setFill(QColor fill)
    {
        m_fill = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_radius == 0 && !m_border) {
            painter.fillRect(rect(), m_fill);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(m_border ? QPen(PanelLook::divider, 1) : Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(box, px(m_radius), px(m_radius));
    }

private:
    QColor m_fill;
    double m_radius;
    bool m_border = false;
};

QWidget *iconOf(const I18N &texts, LangImgKey key, double side)
{
    return new PictureIcon(PanelLook::picture(texts, key, {side, side}), QSize(px(side), px(side)));
}

QHBoxLayout *row(QWidget *owner, double spacing = 0)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(spacing));
    return layout;
}

QVBoxLayout *column(QWidget *owner, double spacing = 0)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(spacing));
    return layout;
}

void setTextColour(QWidget *widget, QColor colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

QString fieldStyle()
{
    return QStringLiteral("background: transparent; border: none; color: white; selection-background-color: #3AB0FA;");
}

} // namespace

IndexView::IndexView(IndexBloc &bloc, const GenerationPanelServices &services, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_services(services)
    , m_texts(services.texts)
    , m_links(services.uix, services.texts,
              [windows = services.windows](const QString &url) { return windows && windows->launchWeb(url); })
{
    if (m_texts)
        m_drawnLang = m_texts->currentLang();
    setObjectName(QStringLiteral("indexView"));
    setFont(PanelLook::font(14));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, PanelLook::page);
    colours.setColor(QPalette::Base, PanelLook::field);
    colours.setColor(QPalette::WindowText, Qt::white);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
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
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("panelList"));
    m_list->setAutoFillBackground(true);
    m_sections = new QVBoxLayout(m_list);
    m_sections->setContentsMargins(px(PanelLook::margin), px(12), px(PanelLook::margin), 0);
    m_sections->setSpacing(px(12));
    m_scroll->setWidget(m_list);

    const auto add = [this](QWidget *section, const char *name) {
        section->setObjectName(QString::fromLatin1(name));
        m_sections->addWidget(section);
    };
    add(buildEnginePanel(), "enginePanel");
    m_sections->addWidget(divider(QStringLiteral("engineDivider")));
    add(buildOperationPanel(), "operationPanel");
    m_sections->addWidget(divider(QStringLiteral("operationDivider")));
    add(buildTargetPanel(), "targetPanel");
    add(buildUpscalingPanel(), "upscalingPanel");
    add(buildPromptPanel(), "promptPanel");
    add(buildSizePanel(), "sizePanel");
    m_sections->addWidget(divider(QStringLiteral("promptDivider")));
    add(buildAdvancedRow(), "advancedRow");
    m_sections->addWidget(divider(QStringLiteral("resultsDivider")));
    add(buildGenerateAgainRow(), "generateAgainRow");
    add(buildResults(), "resultGrid");
    // The last section can be scrolled clear of the bottom bar.
    m_bottomSpace = new QWidget;
    m_bottomSpace->setFixedHeight(px(bottomBarHeight + tipStripHeight + 12));
    m_sections->addWidget(m_bottomSpace);
    m_sections->addStretch(1);

    m_bottomBar = buildBottomBar();
    m_bottomBar->setParent(this);
    // The bar hides the list that scrolls under it.
    m_bottomBar->setAutoFillBackground(true);
    render();
}

IndexView::~IndexView() = default;

QString IndexView::text(const char *key) const
{
    return m_texts ? m_texts->textSpecial(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

void IndexView::drawText(std::function<void()> draw)
{
    draw();
    m_drawTexts.push_back(std::move(draw));
}

QLabel *IndexView::textLabel(const char *key, double designSize, QColor colour)
{
    QLabel *label = PanelLook::label(QString(), designSize, colour);
    drawText([this, label, key] { label->setText(text(key)); });
    return label;
}

QWidget *IndexView::tipTitle(const char *title, const char *tip)
{
    if (!m_services.tipDialogs)
        return textLabel(title, 16);
    QWidget *made = m_services.tipDialogs->tipTitle(text(title), text(tip));
    if (auto *titled = qobject_cast<TipTitle *>(made))
        m_drawTexts.push_back([this, titled, title, tip] { titled->setTexts(text(title), text(tip)); });
    return made;
}

void IndexView::retranslate()
{
    if (!m_texts || m_texts->currentLang() == m_drawnLang)
        return;
    m_drawnLang = m_texts->currentLang();
    for (const std::function<void()> &draw : m_drawTexts)
        draw();
    m_connState->retranslate();
}

QWidget *IndexView::section(const QString &name) const
{
    return m_list->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

ImageGenItemView *IndexView::tile(const QString &pid) const
{
    return m_grid ? qobject_cast<ImageGenItemView *>(m_grid->cellWidget(pid)) : nullptr;
}

QWidget *IndexView::divider(const QString &name)
{
    auto *line = new Box(PanelLook::divider, 0);
    line->setObjectName(name);
    line->setFixedHeight(1);
    return line;
}

QWidget *IndexView::buildEnginePanel()
{
    auto *panel = new QWidget;
    auto *stack = column(panel);
    const auto openEngines = [windows = m_services.windows] {
        if (windows)
            windows->open(EnumWindow::AI_ENGINE_LIST, std::nullopt);
    };

    // No engine: the invitation to connect one; only the settings icon opens the list.
    m_engineNone = new Box(PanelLook::box, 6);
    m_engineNone->setObjectName(QStringLiteral("engineNone"));
    m_engineNone->setFixedHeight(px(44));
    auto *none = row(m_engineNone, 8);
    none->setContentsMargins(px(12), 0, px(12), 0);
    none->addStretch(1);
    none->addWidget(textLabel("click_conn_ai", 14, PanelLook::link));
    none->addStretch(1);
    auto *settingsIcon = new IconTap(openEngines, iconOf(*m_texts, LangImgKey::ic_ai_settings, 20));
    settingsIcon->setObjectName(QStringLiteral("engineSettings"));
    none->addWidget(settingsIcon);
    stack->addWidget(m_engineNone);

    // An engine: its name and connection; the whole box opens the list.
    auto *content = new Box(PanelLook::box, 6);
    content->setFixedHeight(px(44));
    auto *line = row(content, 8);
    line->setContentsMargins(px(12), 0, px(12), 0);
    m_engineName = new ElidedLabel;
    m_engineName->setFont(PanelLook::font(14));
    QPalette nameColours = m_engineName->palette();
    nameColours.setColor(QPalette::WindowText, Qt::white);
    m_engineName->setPalette(nameColours);
    m_engineName->setObjectName(QStringLiteral("engineName"));
    line->addWidget(m_engineName, 1);
    m_connState = new AIConnStateView(AIConnState::connecting, m_texts);
    line->addWidget(m_connState);
    auto *separator = new Box(PanelLook::divider, 0);
    separator->setFixedSize(1, px(16));
    line->addWidget(separator);
    line->addWidget(iconOf(*m_texts, LangImgKey::ic_ai_settings, 20));
    m_engineBox = new CommonTap(openEngines, content);
    m_engineBox->setObjectName(QStringLiteral("engineBox"));
    stack->addWidget(m_engineBox);
    return panel;
}

QWidget *IndexView::buildOperationPanel()
{
    auto *panel = new QWidget;
    auto *stack = column(panel, 8);
    stack->addWidget(tipTitle("ai_draw", "ill_ai_operate"));
    const auto labels = [this] {
        QStringList labels;
        for (const AIOperateKey key : GlobalConst::aiOperateList())
            labels.append(AIOperateKeyExtension::value(key, [this](const QString &k) { return m_texts->textSpecial(k); }));
        return labels;
    };
    m_operation = new DropdownBtn(labels(), contentWidth, fieldHeight, 8 * DropdownBtn::entryHeight,
                                  [this](const QString &label) { m_bloc.add(ChangeAIOperationEvent{label}); },
                                  labels().value(0));
    m_operation->setObjectName(QStringLiteral("operationDropdown"));
    // The value shown follows at the next render, in the language of the new items.
    m_drawTexts.push_back([this, labels] { m_operation->setItems(labels()); });
    stack->addWidget(m_operation);
    return panel;
}

QWidget *IndexView::buildTargetPanel()
{
    auto *panel = new QWidget;
    auto *stack = column(panel, 8);
    auto *title = new QWidget;
    auto *titleRow = row(title);
    titleRow->addWidget(tipTitle("ai_target", "ill_target"));
    titleRow->addStretch(1);
    m_expandLink = new CommonTap([this] { m_links.open(IndexBloc::tutorialUrl); },
                                 textLabel("how_to_expand_pic", 13, PanelLook::link));
    m_expandLink->setObjectName(QStringLiteral("expandLink"));
    titleRow->addWidget(m_expandLink);
    stack->addWidget(title);
    m_targetText = PanelLook::label(QString(), 14, PanelLook::dimText);
    m_targetText->setObjectName(QStringLiteral("targetText"));
    m_targetText->setWordWrap(true);
    stack->addWidget(m_targetText);
    return panel;
}

QWidget *IndexView::buildUpscalingPanel()
{
    auto *panel = new QWidget;
    auto *stack = column(panel, 8);
    stack->addWidget(textLabel("magnification", 16));
    m_amplify = new DropdownBtn(GlobalConst::amplify(), contentWidth, fieldHeight, 2 * DropdownBtn::entryHeight,
                                [this](const QString &factor) { m_bloc.add(ChangeAmplifyEvent{factor}); },
                                QStringLiteral("2x"));
    m_amplify->setObjectName(QStringLiteral("amplifyDropdown"));
    stack->addWidget(m_amplify);
    return panel;
}

QWidget *IndexView::buildPromptPanel()
{
    auto *panel = new QWidget;
    auto *stack = column(panel, 8);
    stack->addWidget(textLabel("prompt", 16));

    auto *box = new QWidget;
    auto *boxColumn = column(box);
    auto *tabs = new QWidget;
    auto *tabRow = row(tabs);
    const auto tab = [this](const char *key, PromptType type, QLabel *&label) {
        auto *face = new Box(PanelLook::field, 4);
        face->setFixedSize(px(72), px(30));
        label = textLabel(key, 13);
        label->setParent(face);
        label->setAlignment(Qt::AlignCenter);
        auto *layout = row(face);
        layout->addWidget(label);
        label->setProperty("face", QVariant::fromValue<QWidget *>(face));
        return new CommonTap(
            [this, type] {
                m_services.holder->aiParams.promptType = type;
                m_bloc.refresh();
            },
            face);
    };
    QWidget *positive = tab("positive", PromptType::prompt, m_positiveTab);
    positive->setObjectName(QStringLiteral("positiveTab"));
    QWidget *negative = tab("negative", PromptType::negative_prompt, m_negativeTab);
    negative->setObjectName(QStringLiteral("negativeTab"));
    tabRow->addWidget(positive);
    tabRow->addWidget(negative);
    tabRow->addStretch(1);
    // The prompt words window's button, on its background picture stretched to its text.
    auto *wordsFace = new QWidget;
    auto *words = row(wordsFace, 4);
    words->setContentsMargins(px(8), 0, px(8), 0);
    words->addWidget(iconOf(*m_texts, LangImgKey::ic_index_prompt_btn_logo, 14));
    QLabel *wordsText = PanelLook::label(QString(), 12, Qt::white);
    words->addWidget(wordsText, 1);
    auto *wordsBg = new QLabel(wordsFace);
    wordsBg->setScaledContents(true);
    drawText([this, wordsFace, wordsText, wordsBg] {
        wordsText->setText(text("prompt_word_edit"));
        wordsFace->setMinimumSize(0, 0);
        wordsFace->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const QSize wordsSize(std::max(px(90), wordsFace->sizeHint().width()), px(26));
        wordsFace->setFixedSize(wordsSize);
        wordsBg->setPixmap(QIcon(m_texts->imgFile(LangImgKey::btn_index_prompt_bg)).pixmap(wordsSize));
        wordsBg->setGeometry(QRect(QPoint(0, 0), wordsSize));
        wordsBg->lower();
    });
    auto *wordsTap = new CommonTap([this] { m_bloc.add(PromptDialogEvent{}); }, wordsFace);
    wordsTap->setObjectName(QStringLiteral("promptWords"));
    m_promptWords = wordsTap;
    tabRow->addWidget(wordsTap, 0, Qt::AlignVCenter);
    boxColumn->addWidget(tabs);

    auto *input = new Box(PanelLook::field, 4);
    input->setFixedHeight(px(promptBoxHeight));
    auto *inputColumn = column(input);
    inputColumn->setContentsMargins(px(8), px(6), px(4), px(4));
    m_promptField = new QPlainTextEdit;
    m_promptField->setObjectName(QStringLiteral("promptField"));
    m_promptField->setFrameShape(QFrame::NoFrame);
    m_promptField->setStyleSheet(QStringLiteral("QPlainTextEdit {") + fieldStyle() + QStringLiteral("}"));
    drawText([this] { m_promptField->setPlaceholderText(text("prompt_tip")); });
    m_promptField->setFont(PanelLook::font(14));
    QPalette hint = m_promptField->palette();
    hint.setColor(QPalette::PlaceholderText, PanelLook::dimText);
    m_promptField->setPalette(hint);
    // The clear icon sits in its own line under the text, so the text never runs under it.
    inputColumn->addWidget(m_promptField, 1);
    auto *clear = new CommonTap(
        [this] {
            const bool negativeTab = m_services.holder->aiParams.promptType == PromptType::negative_prompt;
            const IndexState &state = m_bloc.state();
            (negativeTab ? state.negativePromptEditCtrl : state.promptEditCtrl)->setText(QString());
            (negativeTab ? m_services.holder->aiParams.negativePrompt : m_services.holder->aiParams.prompt).clear();
            m_bloc.refresh();
        },
        iconOf(*m_texts, LangImgKey::ic_prompt_delete, 16), input);
    clear->setObjectName(QStringLiteral("promptClear"));
    inputColumn->addWidget(clear, 0, Qt::AlignRight | Qt::AlignBottom);
    boxColumn->addWidget(input);
    stack->addWidget(box);

    connect(m_promptField, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncingPrompt)
            return;
        const QString typed = m_promptField->toPlainText();
        AIParamsEntity &params = m_services.holder->aiParams;
        const IndexState &state = m_bloc.state();
        m_syncingPrompt = true;
        if (params.promptType == PromptType::negative_prompt) {
            state.negativePromptEditCtrl->setText(typed);
            params.negativePrompt = typed;
        } else {
            state.promptEditCtrl->setText(typed);
            params.prompt = QString(typed).replace(QStringLiteral("，"), QStringLiteral(","));
        }
        m_syncingPrompt = false;
        m_bloc.refresh();
    });
    return panel;
}

QLineEdit *IndexView::sizeField(bool width)
{
    auto *field = new QLineEdit;
    field->setObjectName(width ? QStringLiteral("widthField") : QStringLiteral("heightField"));
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit {") + fieldStyle()
                         + QStringLiteral("} QLineEdit:disabled { color: #808080; }"));
    field->setFont(PanelLook::font(14));
    field->setPlaceholderText(QStringLiteral("512"));
    connect(field, &QLineEdit::textEdited, this, [this, width](const QString &typed) { onSizeEdited(width, typed); });
    return field;
}

void IndexView::onSizeEdited(bool width, const QString &typed)
{
    QLineEdit *field = width ? m_width : m_height;
    const QString kept = PanelSections::filterSizeText(typed);
    if (kept != typed) {
        const int cursor = std::min<int>(field->cursorPosition(), kept.size());
        field->setText(kept);
        field->setCursorPosition(cursor);
    }
    const IndexState &state = m_bloc.state();
    m_syncingSize = true;
    (width ? state.widthEditCtrl : state.heightEditCtrl)->setText(kept);
    m_syncingSize = false;
    if (kept.isEmpty())
        return;
    const std::optional<int> number = PanelSections::sizeNumber(kept);
    if (!number)
        return;
    (width ? m_services.holder->aiParams.width : m_services.holder->aiParams.height) = *number;
    m_bloc.add(RefreshSizeEvent{});
}

QWidget *IndexView::buildSizePanel()
{
    auto *panel = new QWidget;
    auto *stack = column(panel, 8);
    auto *title = new QWidget;
    auto *titleRow = row(title, 6);
    titleRow->addWidget(textLabel("generate_size", 16));
    titleRow->addStretch(1);
    auto *follow = new QWidget;
    auto *followRow = row(follow, 4);
    m_followIcon = new QLabel;
    m_followIcon->setFixedSize(px(16), px(16));
    followRow->addWidget(m_followIcon);
    followRow->addWidget(textLabel("follow_target", 13, PanelLook::dimText));
    auto *followTap = new CommonTap(
        [this] {
            AIParamsEntity &params = m_services.holder->aiParams;
            params.followSelection = !params.followSelection;
            m_services.holder->showGenAgain = false;
            m_bloc.add(RefreshSizeEvent{});
        },
        follow);
    followTap->setObjectName(QStringLiteral("followToggle"));
    titleRow->addWidget(followTap);
    stack->addWidget(title);

    auto *fields = new QWidget;
    auto *fieldsRow = row(fields, 12);
    const auto half = [this](const char *label, QLineEdit *field) {
        auto *part = new QWidget;
        auto *line = row(part, 8);
        line->addWidget(textLabel(label, 14));
        auto *box = new Box(PanelLook::field, 4);
        box->setFixedHeight(px(fieldHeight));
        auto *inside = row(box, 4);
        inside->setContentsMargins(px(10), 0, px(10), 0);
        inside->addWidget(field, 1);
        inside->addWidget(textLabel("px", 13, PanelLook::dimText));
        line->addWidget(box, 1);
        return part;
    };
    m_width = sizeField(true);
    m_height = sizeField(false);
    fieldsRow->addWidget(half("width", m_width), 1);
    fieldsRow->addWidget(half("height", m_height), 1);
    stack->addWidget(fields);
    return panel;
}

QWidget *IndexView::buildAdvancedRow()
{
    auto *face = new QWidget;
    face->setFixedHeight(px(24));
    auto *line = row(face);
    line->addWidget(textLabel("advanced", 16));
    line->addStretch(1);
    line->addWidget(iconOf(*m_texts, LangImgKey::ic_arrow_right, 16));
    return new CommonTap([this] { m_bloc.add(IndexAdvancedEvent{}); }, face);
}

QWidget *IndexView::buildGenerateAgainRow()
{
    auto *panel = new QWidget;
    auto *line = row(panel, 6);
    line->addWidget(tipTitle("generate_image", "generate_image_prompts"));
    line->addStretch(1);
    auto *face = new QWidget;
    auto *faceRow = row(face, 4);
    faceRow->addWidget(iconOf(*m_texts, LangImgKey::ic_again, 16));
    faceRow->addWidget(textLabel("one_more", 13, PanelLook::link));
    m_again = new CommonTap(
        [this] {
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

QWidget *IndexView::buildResults()
{
    auto *panel = new QWidget;
    auto *stack = column(panel);
    m_gallery = new QWidget;
    m_gallery->setObjectName(QStringLiteral("emptyGallery"));
    auto *galleryRow = row(m_gallery);
    const double cell = (contentWidth - 10) / 2;
    auto *galleryBox = new Box(PanelLook::field, 6);
    galleryBox->setFixedSize(px(cell), px(cell));
    auto *inside = row(galleryBox);
    inside->addWidget(iconOf(*m_texts, LangImgKey::ic_gallery, 40), 0, Qt::AlignCenter);
    galleryRow->addWidget(galleryBox);
    galleryRow->addStretch(1);
    stack->addWidget(m_gallery);

    m_grid = new ReorderableGrid(
        [this](const QString &pid) -> QWidget * {
            for (const std::shared_ptr<ImageListItem> &item : m_services.holder->imgList)
                if (item->pid == pid)
                    return new ImageGenItemView(m_services.tiles, item, m_texts, m_services.tipDialogs);
            return new QWidget;
        },
        ReorderableGridLayout{2, 10, 1.0});
    // The order lives in memory only: each move is applied to the results as the grid reports it.
    connect(m_grid, &ReorderableGrid::orderChanged, this, [this](const QList<OrderUpdateEntity> &updates) {
        QList<std::shared_ptr<ImageListItem>> &results = m_services.holder->imgList;
        for (const OrderUpdateEntity &update : updates) {
            if (update.originalOrderId < 0 || update.originalOrderId >= results.size())
                continue;
            const std::shared_ptr<ImageListItem> moved = results.takeAt(update.originalOrderId);
            results.insert(std::clamp<qsizetype>(update.updatedOrderId, 0, results.size()), moved);
        }
        m_shownKeys.clear();
        for (const auto &item : results)
            m_shownKeys.append(item->pid);
        m_grid->setKeys(m_shownKeys);
    });
    stack->addWidget(m_grid);
    return panel;
}

QWidget *IndexView::buildBottomBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto *stack = column(bar, 4);
    stack->setContentsMargins(px(PanelLook::margin), px(4), px(PanelLook::margin), px(10));
    m_tipStrip = new QWidget;
    m_tipStrip->setObjectName(QStringLiteral("tipStrip"));
    m_tipStrip->setFixedHeight(px(tipStripHeight));
    auto *tipRow = row(m_tipStrip, 2);
    tipRow->addStretch(1);
    m_tipText = PanelLook::label(QString(), 12, PanelLook::dimText);
    tipRow->addWidget(m_tipText);
    m_tipLink = PanelLook::label(QString(), 12, PanelLook::link);
    auto *linkTap = new CommonTap([this] { openHelp(); }, m_tipLink);
    linkTap->setObjectName(QStringLiteral("tipLink"));
    tipRow->addWidget(linkTap);
    tipRow->addStretch(1);
    stack->addWidget(m_tipStrip);
    m_generate = new GenerateButton([this] { onGenerateTap(); });
    m_generate->setFixedHeight(px(GenerateButton::designHeight));
    stack->addWidget(m_generate);
    return bar;
}

void IndexView::openHelp()
{
    const bool upscaling = m_services.holder->aiParams.operateKey == AIOperateKey::non_destructive;
    const QUrl section = TipDialogWidgets::HelpLinks::section(upscaling ? QStringLiteral("non-destructive-upscaling")
                                                                        : QStringLiteral("faster-generation"));
    m_links.open(section.toString());
}

void IndexView::onGenerateTap()
{
    const AIPanelManager &holder = *m_services.holder;
    const auto toast = [this](const QString &message) {
        if (m_services.tiles.dialogs)
            m_services.tiles.dialogs->toast(message);
    };
    switch (PanelSections::buttonLook(holder.genState)) {
    case PanelSections::ButtonLook::active:
        if (holder.checkPsState)
            toast(QStringLiteral("Photoshop检测中"));
        else
            m_bloc.add(AICreateEvent{});
        return;
    case PanelSections::ButtonLook::inactive:
        toast(text("obtain_ps_area_tip"));
        return;
    case PanelSections::ButtonLook::progress:
        if (m_services.tipDialogs) {
            QPointer<IndexView> self(this);
            m_services.tipDialogs->showCancelGenDialog([self] {
                if (self)
                    self->m_bloc.add(CancelAITaskEvent{});
            });
        }
        return;
    }
}

void IndexView::render()
{
    const AIPanelManager &holder = *m_services.holder;
    const AIOperateKey operation = holder.aiParams.operateKey;
    const PanelSections::Visible shown = PanelSections::forOperation(operation);
    const auto show = [this](const char *name, bool visible) {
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

    retranslate();
    renderEngine();
    const LangLookup lang = [this](const QString &key) { return m_texts->textSpecial(key); };
    const auto choose = [](DropdownBtn *dropdown, const QString &value) {
        if (dropdown->value() != value)
            dropdown->setValue(value);
    };
    choose(m_operation, AIOperateKeyExtension::value(operation, lang));
    if (shown.target) {
        m_targetText->setText(text(PanelSections::targetKey(operation).toLatin1().constData()));
        m_expandLink->setVisible(operation == AIOperateKey::expand_pic);
    }
    if (shown.upscaling)
        choose(m_amplify, QString::number(holder.aiParams.upscalingResize) + QStringLiteral("x"));
    renderPrompt();
    renderSize();
    m_again->setVisible(holder.showGenAgain);
    renderResults();
    renderBottom();
    if (StartupTrace::enabled() && !m_panelRecordPending) {
        m_panelRecordPending = true;
        QTimer::singleShot(0, this, &IndexView::recordPanel);
    }
}

void IndexView::recordPanel()
{
    m_panelRecordPending = false;
    if (!isVisible() || !m_generate->isVisible())
        return;
    const AIPanelManager &holder = *m_services.holder;
    const auto conn = m_bloc.state().connState;
    Json fields{{"windowId", 0},
                {"nativeWindow", qulonglong(window()->winId())},
                {"operation", AIOperateKeyExtension::name(holder.aiParams.operateKey).toStdString()},
                {"connected", conn == AIConnState::connected},
                {"generation", enumAIStateText(holder.genState).toStdString()},
                {"generate", StartupTrace::centreOf(m_generate)},
                {"operationDropdown", StartupTrace::centreOf(m_operation)}};
    // Every progress tick renders the panel: only a change is worth a record.
    std::string dumped = fields.dump();
    if (dumped == m_panelRecorded)
        return;
    m_panelRecorded = std::move(dumped);
    StartupTrace::record("mainPanel", std::move(fields));
}

void IndexView::renderEngine()
{
    const IndexState &state = m_bloc.state();
    const bool noEngine = state.connState == AIConnState::disconnected && !state.curEngineCfg;
    m_engineNone->setVisible(noEngine);
    m_engineBox->setVisible(!noEngine);
    if (noEngine)
        return;
    const LangLookup lang = [this](const QString &key) { return m_texts->textSpecial(key); };
    m_engineName->setFullText(state.curEngineCfg ? state.curEngineCfg->name(lang) : QString());
    if (m_connState->state() != state.connState)
        m_connState->setState(state.connState);
}

void IndexView::renderPrompt()
{
    const IndexState &state = m_bloc.state();
    const bool negativeTab = m_services.holder->aiParams.promptType == PromptType::negative_prompt;
    const auto look = [](QLabel *tab, bool current) {
        auto *face = static_cast<Box *>(tab->property("face").value<QWidget *>());
        face->setFill(current ? PanelLook::field : QColor(Qt::transparent));
        face->setBorder(!current);
        setTextColour(tab, current ? QColor(Qt::white) : PanelLook::dimText);
    };
    look(m_positiveTab, !negativeTab);
    look(m_negativeTab, negativeTab);
    if (m_promptWords->toolTip() != state.promptHotkeyHint) {
        m_promptWords->setToolTip(state.promptHotkeyHint);
        // For the process tests, which cannot see a tooltip.
        StartupTrace::record("promptHint", Json{{"hint", state.promptHotkeyHint.toStdString()}});
    }
    const QString wanted = (negativeTab ? state.negativePromptEditCtrl : state.promptEditCtrl)->text();
    if (m_promptField->toPlainText() != wanted) {
        m_syncingPrompt = true;
        m_promptField->setPlainText(wanted);
        m_promptField->moveCursor(QTextCursor::End);
        m_syncingPrompt = false;
    }
    if (StartupTrace::enabled() && !m_promptRecordPending) {
        m_promptRecordPending = true;
        QTimer::singleShot(0, this, &IndexView::recordPrompt);
    }
}

void IndexView::recordPrompt()
{
    m_promptRecordPending = false;
    if (!isVisible())
        return;
    const IndexState &state = m_bloc.state();
    // The generation panel lives only in the main window, window 0.
    StartupTrace::record("panelPrompt", Json{{"windowId", 0},
                                             {"nativeWindow", qulonglong(window()->winId())},
                                             {"prompt", state.promptEditCtrl->text().toStdString()},
                                             {"negativePrompt", state.negativePromptEditCtrl->text().toStdString()},
                                             {"promptWords", StartupTrace::centreOf(findChild<QWidget *>(QStringLiteral("promptWords")))},
                                             {"operate", AIOperateKeyExtension::name(m_services.holder->aiParams.operateKey).toStdString()},
                                             {"connected", state.connState == AIConnState::connected},
                                             {"busy", m_services.holder->genState != EnumAIState::Normal},
                                             {"generate", StartupTrace::centreOf(m_generate)}});
}

void IndexView::renderSize()
{
    const IndexState &state = m_bloc.state();
    const AIParamsEntity &params = m_services.holder->aiParams;
    // The picture is rendered only when the flag changed: every progress tick renders the panel.
    if (m_followShown != params.followSelection) {
        m_followShown = params.followSelection;
        m_followIcon->setPixmap(PanelLook::picture(
            *m_texts, params.followSelection ? LangImgKey::ic_agree_1 : LangImgKey::ic_noagree_1, {16, 16}));
    }
    const bool editable = params.operateKey == AIOperateKey::text_to_pic && !params.followSelection;
    for (auto [field, controller] : {std::pair{m_width, state.widthEditCtrl}, std::pair{m_height, state.heightEditCtrl}}) {
        field->setEnabled(editable);
        if (!m_syncingSize && field->text() != controller->text()) {
            field->setText(controller->text());
            field->setCursorPosition(field->text().size());
        }
    }
}

void IndexView::renderResults()
{
    const AIPanelManager &holder = *m_services.holder;
    QStringList keys;
    keys.reserve(holder.imgList.size());
    for (const auto &item : holder.imgList)
        keys.append(item->pid);
    m_gallery->setVisible(keys.isEmpty());
    m_grid->setVisible(!keys.isEmpty());
    // A progress tick leaves the results alone: the grid is handed its keys only when they changed.
    if (keys == m_shownKeys)
        return;
    m_shownKeys = keys;
    m_grid->setKeys(keys);
}

void IndexView::renderBottom()
{
    const IndexState &state = m_bloc.state();
    const AIPanelManager &holder = *m_services.holder;
    PanelSections::ButtonFacts facts;
    facts.state = holder.genState;
    facts.operation = holder.aiParams.operateKey;
    facts.progress = holder.genProgress;
    facts.waitCount = holder.waitCount;
    const LangLookup lang = [this](const QString &key) { return m_texts->textSpecial(key); };
    // The running generation's own engine: the panel may have taken another one since it began.
    const std::shared_ptr<AbsAIEngine> engine = m_bloc.runningEngine();
    if (engine)
        facts.engineKind = engine->entity().engine;
    if (engine && engine != state.aiEngine)
        facts.engineName = engine->entity().name(lang);
    else if (state.curEngineCfg)
        facts.engineName = state.curEngineCfg->name(lang);
    const QString buttonText = PanelSections::generateText(facts, lang);
    // A text that begins with the engine's name gives way in the name, never in the state.
    const qsizetype elidable = !facts.engineName.isEmpty() && buttonText.startsWith(facts.engineName) ? facts.engineName.size() : -1;
    m_generate->show(PanelSections::buttonLook(facts.state), buttonText, facts.progress, elidable);

    const bool strip = PanelSections::showsTipStrip(facts.engineKind, facts.state);
    if (m_tipStrip->isVisibleTo(m_bottomBar) != strip)
        m_tipStrip->setVisible(strip);
    if (strip) {
        m_tipText->setText(holder.genTip);
        const bool link = holder.genTip == AIPanelManager::fastHint;
        m_tipLink->parentWidget()->setVisible(link);
        if (link)
            m_tipLink->setText(facts.operation == AIOperateKey::non_destructive
                                   ? text("click_find_help") + QStringLiteral(" >")
                                   : QStringLiteral("请") + text("click_to_know") + QStringLiteral(" >"));
    }
    layoutBottomBar();
}

void IndexView::layoutBottomBar()
{
    const int height = m_bottomBar->sizeHint().height();
    const QRect wanted(0, this->height() - height, width(), height);
    if (m_bottomBar->geometry() != wanted)
        m_bottomBar->setGeometry(wanted);
    m_bottomBar->raise();
}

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
