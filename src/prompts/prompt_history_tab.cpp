#include "prompts/prompt_history_tab.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "prompts/prompt_chip_list.h"
#include "prompts/prompt_history_bloc.h"
#include "prompts/prompt_input_line.h"
#include "prompts/prompt_look.h"
#include "prompts/prompt_panel.h"
#include "prompts/prompt_pill.h"
#include "prompts/prompt_word_edit_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

using PromptLook::px;

QLabel *text(const QString &shown, double size, QColor colour)
{
    auto *label = new QLabel(shown);
    label->setFont(PromptLook::font(size));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

} // namespace

PromptHistoryTab::PromptHistoryTab(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, PanelMaker makePanel,
                                   QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
    , m_stack(new QStackedLayout(this))
{
    m_empty = new PromptPanel(PromptLook::dark, 8);
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    auto *empty = new QVBoxLayout(m_empty);
    empty->addStretch(1);
    auto *picture = new QLabel;
    if (m_texts)
        picture->setPixmap(PromptLook::picture(*m_texts, LangImgKey::prompt_history_3, {40, 40}));
    picture->setAlignment(Qt::AlignCenter);
    empty->addWidget(picture);
    m_emptyText = text(QStringLiteral("暂无生成记录"), 15, PromptLook::dimText);
    m_emptyText->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyText);
    empty->addStretch(1);
    m_stack->addWidget(m_empty);

    m_content = new QWidget;
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(20));
    auto *left = new QVBoxLayout;
    left->setSpacing(px(12));
    m_search = new PromptInputLine(m_texts, m_bloc.state().promptInputCtrl);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->field()->setMaxLength(PromptHistoryBloc::maxSearchLength);
    PromptInputLine::Actions search;
    search.edited = [](const QString &shown) { sendEvent(SeacrhHistory{shown}); };
    search.submitted = search.edited;
    m_search->setActions(search);
    left->addWidget(m_search);
    QWidget *panel = makePanel(m_bloc);
    panel->setObjectName(QStringLiteral("historyPanel"));
    left->addWidget(panel, 1);
    row->addLayout(left, 65);

    auto *right = new QVBoxLayout;
    right->setSpacing(px(12));
    auto preview = [this, right](QLabel *&title, PromptChipList *&chips, const char *name) {
        auto *frame = new PromptPanel(PromptLook::dark, 8);
        auto *column = new QVBoxLayout(frame);
        column->setContentsMargins(px(14), px(12), px(14), px(12));
        column->setSpacing(px(10));
        title = text(QString(), 15, Qt::white);
        column->addWidget(title);
        PromptWordChip::Actions actions;
        PromptWordEditBloc *target = &m_bloc;
        actions.translate = [target](const QString &key) { target->add(PromptTranslateEvent{key}); };
        chips = new PromptChipList(m_texts, actions);
        chips->setObjectName(QString::fromLatin1(name));
        column->addWidget(chips, 1);
        right->addWidget(frame, 1);
    };
    preview(m_positiveTitle, m_positive, "historyPositive");
    preview(m_negativeTitle, m_negative, "historyNegative");
    auto *bar = new QWidget;
    bar->setFixedHeight(px(90));
    auto *buttons = new QHBoxLayout(bar);
    m_use = new PromptPill(QString(), {208, 40}, PromptPill::Look::accent, [this] { m_bloc.add(PromptHistoryUseEvent{}); });
    m_use->setObjectName(QStringLiteral("useHistory"));
    buttons->addWidget(m_use, 0, Qt::AlignCenter);
    right->addWidget(bar);
    row->addLayout(right, 35);
    m_stack->addWidget(m_content);
    retranslate();
}

void PromptHistoryTab::retranslate()
{
    m_positiveTitle->setText(QStringLiteral("正面提示词"));
    m_negativeTitle->setText(QStringLiteral("负面提示词"));
    m_search->retranslate();
    if (m_texts)
        m_use->setText(m_texts->text(LangKey::use_prompt_word));
}

void PromptHistoryTab::render(const PromptWordEditState &state)
{
    m_stack->setCurrentWidget(state.hasHistory ? m_content : m_empty);
    if (!state.hasHistory)
        return;
    m_positive->showWords(state.promptHistoryArr);
    m_negative->showWords(state.negativePromptHistoryArr);
}

#include "moc_prompt_history_tab.cpp"
