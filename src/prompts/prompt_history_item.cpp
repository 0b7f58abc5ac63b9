#include "prompts/prompt_history_item.h"

#include "core/event_bus.h"
#include "core/i18n.h"
#include "model/model_events.h"
#include "model/prompt_manager.h"
#include "model/prompt_util.h"
#include "prompts/history_prompt_line.h"
#include "prompts/outside_press_watcher.h"
#include "prompts/prompt_history_bloc.h"
#include "prompts/prompt_look.h"
#include "prompts/prompt_pill.h"
#include "ui/controls/image_checkbox.h"
#include "ui/controls/image_tap.h"

#include <QApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using PromptLook::px;

namespace {

QString nameBoxStyle(bool focused)
{
    const QString border = focused ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #00F7F4, stop:1 #5D84FF)")
                                   : QStringLiteral("#6E6E6E");
    return QStringLiteral("QLineEdit { background: transparent; color: white; border: 1px solid %1; border-radius: %2px;"
                          " padding: 0 %3px; }")
        .arg(border)
        .arg(px(4))
        .arg(px(6));
}

} // namespace

PromptHistoryItem::PromptHistoryItem(Context context, int index, QWidget *parent)
    : QWidget(parent)
    , m_c(std::move(context))
    , m_index(index)
{
    setObjectName(QStringLiteral("historyRow%1").arg(index));
    // Rows fill the height the page leaves them, at most 112 each; a short window narrows them.
    setMinimumHeight(px(98));
    setMaximumHeight(px(112));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    setAttribute(Qt::WA_Hover);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(px(16), px(9), px(16), px(8));
    column->setSpacing(px(6));

    auto *top = new QHBoxLayout;
    top->setSpacing(px(14));
    m_number = new QLabel;
    m_number->setMinimumWidth(px(40));
    m_number->setFixedHeight(px(21));
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setFont(PromptLook::font(13));
    m_number->setStyleSheet(QStringLiteral("QLabel { background: #626262; color: white; border-radius: %1px; padding: 0 %2px; }")
                                .arg(px(4))
                                .arg(px(6)));
    top->addWidget(m_number);
    m_time = new QLabel;
    m_time->setFont(PromptLook::font(18));
    m_time->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    top->addWidget(m_time);
    m_name = new QLineEdit;
    m_name->setObjectName(QLatin1String(nameBoxName));
    m_name->setFont(PromptLook::font(18));
    m_name->setFixedHeight(px(30));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setStyleSheet(nameBoxStyle(false));
    m_name->installEventFilter(this);
    connect(m_name, &QLineEdit::textEdited, this, &PromptHistoryItem::nameEdited);
    connect(m_name, &QLineEdit::returnPressed, m_name, [this] { m_name->clearFocus(); });
    top->addWidget(m_name, 1);
    top->addSpacing(px(40));
    m_add = new PromptPill(QString::fromUtf8(addText), {119, 30}, PromptPill::Look::framed, [this] {
        sendEvent(HistoryPromptToCurrent{m_item.promptArr, m_item.negativePromptArr});
    });
    m_add->setObjectName(QStringLiteral("historyAdd"));
    if (m_c.texts)
        m_add->setPicture(PromptLook::picture(*m_c.texts, LangImgKey::ic_prompt_word_add_1, {14, 14}));
    top->addWidget(m_add);
    m_addSpace = new QWidget;
    m_addSpace->setFixedSize(m_add->size());
    top->addWidget(m_addSpace);
    column->addLayout(top);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(px(16));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(px(4));
    m_positive = new HistoryPromptLine;
    m_positive->setObjectName(QStringLiteral("historyPositiveLine"));
    m_negative = new HistoryPromptLine;
    m_negative->setObjectName(QStringLiteral("historyNegativeLine"));
    lines->addWidget(m_positive);
    lines->addWidget(m_negative);
    lines->addStretch(1);
    auto *linesBox = new QWidget;
    linesBox->setMinimumHeight(px(46));
    linesBox->setMaximumHeight(px(54));
    linesBox->setLayout(lines);
    lines->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(linesBox, 1);

    const I18N *texts = m_c.texts.get();
    m_delete = new ImageTap(
        [this] {
            if (m_c.bloc)
                m_c.bloc->add(DeletePromptEvent{m_item.time});
        },
        PromptLook::pictureLabel(texts, LangImgKey::ic_delete, {16, 16}));
    m_delete->setObjectName(QStringLiteral("historyDelete"));
    m_delete->setCursor(Qt::PointingHandCursor);
    m_check = new ImageCheckbox(PromptLook::pictureLabel(texts, LangImgKey::ic_hotkey_checked, {20, 20}),
                                PromptLook::pictureLabel(texts, LangImgKey::ic_hotkey_unchecked, {20, 20}), false, [this](bool value) {
                                    if (m_c.bloc)
                                        m_c.bloc->add(SingleSelectEvent{m_item.time, value});
                                });
    m_check->setObjectName(QStringLiteral("historyCheck"));
    m_check->setCursor(Qt::PointingHandCursor);
    m_cornerSpace = new QWidget;
    m_cornerSpace->setFixedSize(px(20), px(20));
    for (QWidget *corner : {m_delete, static_cast<QWidget *>(m_check), m_cornerSpace})
        bottom->addWidget(corner, 0, Qt::AlignRight | Qt::AlignBottom);
    column->addLayout(bottom, 1);

    // A click anywhere else ends the edit, as leaving the box does.
    m_clickAway = new OutsidePressWatcher(m_name, [this] { m_name->clearFocus(); });
    if (m_c.texts)
        m_name->setPlaceholderText(m_c.texts->text(LangKey::prompt_unset_name));
}

PromptHistoryItem::~PromptHistoryItem() = default;

QString PromptHistoryItem::cutName(const QString &name, int max)
{
    qsizetype end = 0;
    for (int kept = 0; end < name.size() && kept < max; ++kept)
        end += (name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate()) ? 2 : 1;
    return name.left(end);
}

QString PromptHistoryItem::timeText(const QString &time)
{
    bool ok = false;
    const qint64 ms = time.toLongLong(&ok);
    if (!ok)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void PromptHistoryItem::render(const PromptHistoryState &state, const HistoryListItem &item, int number, bool hovered)
{
    m_item = item;
    m_hovered = hovered;
    m_batch = state.isEdit;
    m_number->setText(QStringLiteral("No.%1").arg(number));
    m_time->setText(timeText(item.time));
    if (!m_name->hasFocus()) {
        const std::optional<HistoryListItem> stored = m_c.history ? m_c.history->getItem(item.time) : std::nullopt;
        m_name->setText(stored ? stored->name : item.name);
    }
    const bool offers = hovered && !state.isEdit;
    m_add->setVisible(offers);
    m_addSpace->setVisible(!offers);
    m_delete->setVisible(offers);
    m_check->setVisible(state.isEdit);
    m_check->setValue(state.isSelected(item.time));
    m_cornerSpace->setVisible(!offers && !state.isEdit);

    const QStringList terms = state.isSearch ? PromptUtil::searchTerms(state.searchKey) : QStringList{};
    // The positive line comes first when both are there; a lone negative line takes the top.
    QList<std::pair<QString, QString>> lines;
    if (!item.promptArr.isEmpty())
        lines.append({QStringLiteral("正面"), PromptUtil::promptArrToStr(item.promptArr)});
    if (!item.negativePromptArr.isEmpty())
        lines.append({QStringLiteral("负面"), PromptUtil::promptArrToStr(item.negativePromptArr)});
    HistoryPromptLine *shown[] = {m_positive, m_negative};
    for (int i = 0; i < 2; ++i) {
        shown[i]->setVisible(i < lines.size());
        if (i < lines.size())
            shown[i]->setLine(lines[i].first, lines[i].second, terms);
    }
    update();
}

void PromptHistoryItem::nameEdited(const QString &text)
{
    const QString cut = cutName(text);
    if (cut == text)
        return;
    m_name->setText(cut);
    m_name->setCursorPosition(int(cut.size()));
    if (m_c.showToast && m_c.texts)
        m_c.showToast(m_c.texts->text(LangKey::prompt_limit));
}

bool PromptHistoryItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        m_name->setStyleSheet(nameBoxStyle(focused));
        m_clickAway->setActive(focused);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // The window losing the focus ends no edit: the box has it again when the window comes back.
        if (!focused && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && m_c.bloc)
            m_c.bloc->add(ModifyNameEvent{m_item.time, m_name->text()});
    }
    return QWidget::eventFilter(watched, event);
}

bool PromptHistoryItem::nameBeingEdited()
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && focused->objectName() == QLatin1String(nameBoxName);
}

void PromptHistoryItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // While a name is being typed the rows keep their look, so the box being typed in stays put.
    if (!nameBeingEdited() && m_c.bloc)
        m_c.bloc->add(HoverChangeEvent{m_index});
}

void PromptHistoryItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!nameBeingEdited() && m_c.bloc)
        m_c.bloc->add(HoverChangeEvent{-1});
}

void PromptHistoryItem::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    sendEvent(HistoryPromptPreview{m_item.promptArr, m_item.negativePromptArr, m_item.time});
}

void PromptHistoryItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = m_hovered && !m_batch ? QColor::fromRgba(0xFF474747) : PromptLook::dark;
    PromptLook::fillRounded(painter, QRectF(rect()), px(8), fill, false);
}

#include "moc_prompt_history_item.cpp"
