/*
 * Builds the style sheet from nested layouts: a stretching click-away area on top, then a row with
 * a narrow left area, the box column and a stretching right area. The box stacks the category bar
 * over the grid, with a shade strip laid by hand over its lower edge. A tapped tab goes to the
 * bloc as an event and is marked at once; the bloc's stateChanged sets the mark again from the
 * state. Both lambdas hold the bloc by reference, so it must outlive them.
 */
#include "fusion/style_grid_box.h"

#include "core/i18n.h"
#include "fusion/fusion_look.h"
#include "fusion/more_style_bloc.h"
#include "fusion/panel_grid_view.h"
#include "fusion/tag_tab_bar.h"
#include "ui/pictures/picture_view.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

class StyleGridBox::ClickAway : public QWidget {
public:
    ClickAway(std::function<void()> close, QWidget *parent)
        : QWidget(parent)
        , m_close(std::move(close))
    {
        setObjectName(QStringLiteral("clickAway"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted whatever the button, so Qt does not hand the press on to the parent widget; a
        // right press is swallowed here without closing the sheet.
        event->accept();
        if (event->button() == Qt::LeftButton && m_close)
            m_close();
    }

private:
    std::function<void()> m_close;
};

// The dark grey box with its soft shadow; the shade picture lies over its bottom edge.
class StyleGridBox::StyleBox : public QWidget {
public:
    StyleBox(const I18N &texts, QWidget *parent)
        : QWidget(parent)
        , m_shade(FusionLook::picture(texts, LangImgKey::bottom_shadow, {boxWidth + 1, 50}, devicePixelRatioF()))
    {
        setObjectName(QStringLiteral("styleBox"));
        // The effect works on what the box really paints, so the shadow follows the rounded shape
        // and not the widget's rectangle.
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(FusionLook::px(16));
        shadow->setOffset(0, FusionLook::px(2));
        shadow->setColor(QColor(0, 0, 0, 110));
        setGraphicsEffect(shadow);
    }

    // The shade is drawn by a child over the grid, so it stays above the tiles. It fades the last
    // row into the box's own grey and keeps within the box's rounded corners.
    class Shade : public QWidget {
    public:
        Shade(QPixmap picture, QWidget *parent)
            : QWidget(parent)
            , m_picture(std::move(picture))
        {
            // Without this the strip would take the presses meant for the tiles under it.
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath inside;
            // The strip ends where the box ends and has the same radius, so the lower corners of
            // both coincide.
            inside.addRoundedRect(rect(), FusionLook::px(4), FusionLook::px(4));
            painter.setClipPath(inside);
            painter.drawPixmap(rect(), m_picture);
        }

    private:
        QPixmap m_picture;
    };

    QPixmap shade() const { return m_shade; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(rect(), FusionLook::px(4), FusionLook::px(4));
        painter.fillPath(shape, FusionLook::box);
    }

private:
    QPixmap m_shade;
};

StyleGridBox::StyleGridBox(MoreStyleBloc &bloc, std::shared_ptr<ImageLoaderX> loader, std::shared_ptr<I18N> texts,
                           std::function<void()> close, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("styleGridBox"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *sheet = new QVBoxLayout(this);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);
    auto *above = new ClickAway(close, this);
    // The only stretch in this layout: in a window 700 units high the row keeps 430 and this area
    // gets 270.
    sheet->addWidget(above, 1);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *left = new ClickAway(close, this);
    left->setFixedWidth(FusionLook::px(17));
    row->addWidget(left);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *box = new StyleBox(*texts, this);
    box->setFixedSize(FusionLook::px(boxWidth), FusionLook::px(boxHeight));
    auto *inside = new QVBoxLayout(box);
    const int side = FusionLook::px(15);
    // No top margin, as the bar brings its own gap. Of the 320 units of height, 20 go to the
    // bottom margin and 38 to the bar, which leaves the grid 262, or 300 when the bar hides for
    // want of categories.
    inside->setContentsMargins(side, 0, side, FusionLook::px(20));
    inside->setSpacing(0);
    const MoreStyleState &state = bloc.state();
    m_tabs = new TagTabBar(state.categories, state.categoryIndex,
                           [&bloc, this](int index) {
                               bloc.add(ChangeCategoryEvent{index});
                               m_tabs->setSelected(index);
                           },
                           box);
    // Centred at its own width while that fits the 796 units between the margins: three long names
    // take 750, four would want 1000 and share 796.
    inside->addWidget(m_tabs, 0, Qt::AlignHCenter);
    m_grid = new PanelGridView(bloc, std::move(loader), texts, box);
    inside->addWidget(m_grid, 1);
    auto *shade = new StyleBox::Shade(box->shade(), box);
    // The strip is in no layout, so it is placed from the box's fixed size, which must be set
    // before this: top at 320 - 50 = 270, covering the grid's last 30 units and the bottom margin.
    shade->setGeometry(0, box->height() - FusionLook::px(50), box->width(), FusionLook::px(50));
    shade->raise();
    column->addWidget(box);
    auto *below = new ClickAway(close, this);
    // Fills the column under the box, 430 - 320 = 110 units, and so gives the whole row its
    // height.
    below->setFixedSize(FusionLook::px(boxWidth + 1), FusionLook::px(sheetHeight - boxHeight));
    column->addWidget(below);
    row->addLayout(column);

    auto *right = new ClickAway(close, this);
    row->addWidget(right, 1);
    sheet->addLayout(row);
    m_clickAway = {above, left, below, right};

    // The tab follows the state too: a category chosen elsewhere (the sheet reopened on it).
    QObject::connect(&bloc, &BlocBase::stateChanged, this, [this, &bloc] { m_tabs->setSelected(bloc.state().categoryIndex); });
}

QList<QWidget *> StyleGridBox::clickAwayAreas() const
{
    return m_clickAway;
}

#include "moc_style_grid_box.cpp"
