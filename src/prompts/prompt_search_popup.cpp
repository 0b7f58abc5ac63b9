/*
 * Shows one search state at a time: render() copies the flags from the bloc's state, brings the
 * tiles in line with the results, marks those whose word is in the prompt, and picks the view to
 * show. Nothing is decided here for good, as scrolling to the end or pressing beside the tiles
 * only adds an event to the bloc, and the outcome comes back through the next render(). The mask
 * works the same way and holds no state of its own.
 */
#include "prompts/prompt_search_popup.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "prompts/prompt_look.h"
#include "prompts/prompt_spinner.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "prompts/prompt_word_tile.h"
#include "prompts/prompt_word_tile_box.h"

#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using PromptLook::px;

// In design units. The shadow is painted inside the widget, so the layout adds both values at the
// left, right and bottom, and only the inset at the top, where no shadow falls.
constexpr double inset = 16;
constexpr double shadow = 8;

} // namespace

PromptSearchPopup::PromptSearchPopup(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("searchPopup"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tiles = new PromptWordTileBox(m_bloc, m_texts, px(10), px(16));
    column->addWidget(m_tiles);
    m_footer = new PromptSpinner;
    m_footer->hide();
    column->addWidget(m_footer, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_scroll = PromptLook::scroller(content);

    m_none = new QWidget;
    auto *none = new QVBoxLayout(m_none);
    none->setSpacing(px(12));
    none->addStretch(1);
    auto *picture = new QLabel;
    if (m_texts)
        picture->setPixmap(PromptLook::picture(*m_texts, LangImgKey::ic_prompt_no_search, {36, 36}));
    picture->setAlignment(Qt::AlignCenter);
    none->addWidget(picture);
    m_noneText = new QLabel;
    m_noneText->setFont(PromptLook::font(14));
    m_noneText->setAlignment(Qt::AlignCenter);
    QPalette colours = m_noneText->palette();
    colours.setColor(QPalette::WindowText, PromptLook::dimText);
    m_noneText->setPalette(colours);
    none->addWidget(m_noneText);
    none->addStretch(1);

    // The list and the nothing-found view share one layout, and render() shows exactly one of
    // them, so the visible one gets the whole box.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(px(inset) + px(shadow), px(inset), px(inset) + px(shadow), px(inset) + px(shadow));
    layout->addWidget(m_scroll);
    layout->addWidget(m_none);
    m_none->hide();
    // A list too short to scroll has a maximum of 0, and the test for a value above 0 keeps it
    // from asking for more. The two flags are those of the last render(); the bloc tests its own
    // state again before it loads.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value > 0 && value == m_scroll->verticalScrollBar()->maximum() && m_hasMore && !m_loading)
            m_bloc.add(PromptSearchMoreEvent{});
    });
    // Has to follow the creation of m_noneText, which it fills.
    retranslate();
}

void PromptSearchPopup::retranslate()
{
    if (m_texts)
        m_noneText->setText(m_texts->text(LangKey::search_no_tip));
}

QList<PromptWordTile *> PromptSearchPopup::items() const
{
    return m_tiles->tiles();
}

void PromptSearchPopup::render(const PromptWordEditState &state)
{
    m_hasMore = state.searchHasMore;
    m_loading = state.searchLoading;
    const QList<PromptWordListItem> &results = state.searchArr;
    // When the tiles on show are not the start of the new results they all go, and the list
    // returns to its top, so a new search does not open at the old scroll position.
    if (!m_tiles->showsStartOf(results)) {
        m_tiles->truncate(0);
        m_scroll->verticalScrollBar()->setValue(0);
    }
    m_tiles->appendTiles(results, PromptWordTileBox::textWidthIn(*window()));
    // The ids go into a set first, so each tile needs one lookup instead of a walk through the
    // prompt's words.
    QSet<qint64> chosen;
    for (const PromptWordListItem &word : state.currentWords())
        chosen.insert(word.id);
    // A result's marks go by the result's own weight, not by the copy in the prompt.
    for (PromptWordTile *tile : items())
        tile->setSelected(chosen.contains(tile->word().id), tile->word().level);
    m_tiles->relayout();
    // Empty results bring up the nothing-found view and keep the footer hidden, even while loading
    // is true; the spinner only follows results already listed.
    m_scroll->setVisible(!results.isEmpty());
    m_none->setVisible(results.isEmpty());
    m_footer->setVisible(!results.isEmpty() && m_loading);
}

void PromptSearchPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft shadow on three sides, then the box with its lower corners rounded.
    const QRectF box = QRectF(rect()).adjusted(sd(shadow), 0, -sd(shadow), -sd(shadow));
    // Each pass grows the box by another quarter of the shadow's width and is fainter, with alpha
    // 32, 24, 16 and 8. The layers overlap, so the shade is darkest next to the box. The top edge
    // is not moved, which leaves that side without shadow.
    for (int i = 1; i <= 4; ++i) {
        const double grow = sd(shadow) * i / 4;
        QColor shade(0, 0, 0, 40 - i * 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(box.adjusted(-grow, 0, grow, grow), sd(8) + grow, sd(8) + grow);
    }
    QPainterPath path;
    const double r = sd(8);
    path.moveTo(box.topLeft());
    path.lineTo(box.topRight());
    path.lineTo(box.right(), box.bottom() - r);
    path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
    path.lineTo(box.left() + r, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
    path.closeSubpath();
    painter.fillPath(path, PromptLook::dark);
}

// The event carries true, so the bloc also sets its page count back to 0. Other buttons are
// accepted without effect, which keeps the press from going on to the parent widget.
void PromptSearchPopup::mousePressEvent(QMouseEvent *event)
{
    // The tiles take their own presses; what reaches the popup fell beside them.
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_bloc.add(PromptSearchCloseEvent{true});
}

PromptSearchMask::PromptSearchMask(PromptWordEditBloc &bloc, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
{
    setObjectName(QStringLiteral("searchMask"));
}

// Closes on a press of any button. The event carries false, so the results are cleared but the
// bloc's page count stays.
void PromptSearchMask::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_bloc.add(PromptSearchCloseEvent{false});
}

#include "moc_prompt_search_popup.cpp"
