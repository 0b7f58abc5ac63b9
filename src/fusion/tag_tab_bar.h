#pragma once

#include "fusion/custom_tab_indicator.h"
#include "net/mix_type.h"

#include <QList>
#include <QWidget>

#include <functional>

// The style sheet's bar of categories: one tab per category in list order, each as wide as the
// bar shares out, the name centred in it; the selected tab is marked only by its indicator. A tap
// on a tab (the selected one too) calls `onTap` with its position. Nothing shows without
// categories.
class TagTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double tabHeight = 30;
    static constexpr double topGap = 5;
    static constexpr double bottomGap = 3;

    TagTabBar(QList<MixType> categories, int selected, std::function<void(int)> onTap, QWidget *parent = nullptr);

    // The bar's width in design units: 250 for a category whose name is longer than two
    // characters, 36 for any other.
    static double getWidth(const QList<MixType> &categories);

    int selected() const { return m_selected; }
    void setSelected(int index);
    // The rectangle of tab `index` in the bar's coordinates.
    QRect tabRect(int index) const;
    const CustomTabIndicator &indicator() const { return m_indicator; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int tabAt(QPointF point) const;

    QList<MixType> m_categories;
    int m_selected;
    std::function<void(int)> m_onTap;
    CustomTabIndicator m_indicator;
    int m_pressed = -1;
};
