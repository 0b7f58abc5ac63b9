/*
 * Draws a connection state as an indicator followed by a label. A new state replaces the indicator
 * outright, since the dot and the loading animation are different widgets, and then sets the
 * label; a language switch sets the label alone.
 */
#include "ui/controls/ai_conn_state_view.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

class Circle : public QWidget {
public:
    Circle(QColor colour, int diameter, QWidget *parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        setFixedSize(diameter, diameter);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

LangKey textKeyOf(AIConnState state)
{
    // The connecting case leaves the switch for the last return, which also serves a value outside
    // the enum.
    switch (state) {
    case AIConnState::connected:
        return LangKey::connected;
    case AIConnState::disconnected:
        return LangKey::disconnect;
    case AIConnState::connecting:
        break;
    }
    return LangKey::connecting;
}

} // namespace

AIConnStateView::AIConnStateView(AIConnState state, std::shared_ptr<I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_texts(std::move(texts))
    , m_text(new QLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(sd(5)));
    QFont font = Font_Regular_400(Qt::white, 16).font;
    // The semibold style: weight 500.
    font.setWeight(QFont::Medium);
    m_text->setFont(font);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(m_text);
    // Comes last, because it needs both the row layout and the label.
    rebuild();
}

void AIConnStateView::setState(AIConnState state)
{
    // Repeating the current state leaves the indicator in place, so a running animation does not
    // start over.
    if (state == m_state)
        return;
    m_state = state;
    rebuild();
}

void AIConnStateView::retranslate()
{
    const LangKey key = textKeyOf(m_state);
    m_text->setText(m_texts ? m_texts->text(key) : langKeyName(key));
}

QString AIConnStateView::text() const
{
    return m_text->text();
}

void AIConnStateView::rebuild()
{
    // Deleting the widget also takes it out of the layout; on the first call the pointer is null
    // and nothing happens. A pointer obtained from indicator() before this is invalid afterwards.
    delete m_indicator;
    if (m_state == AIConnState::connecting)
        m_indicator = new HexagonDotsView(QColor::fromRgba(connectingColour), sd(14), this);
    else
        m_indicator = new Circle(QColor::fromRgba(m_state == AIConnState::connected ? connectedColour : disconnectedColour),
                                 qRound(sd(10)), this);
    // Index 0 puts the new indicator before the label, which stays in the row throughout.
    static_cast<QHBoxLayout *>(layout())->insertWidget(0, m_indicator, 0, Qt::AlignVCenter);
    retranslate();
}

#include "moc_ai_conn_state_view.cpp"
