#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// The tab row of the AI tool windows, 41 design units high. Text tabs: the selected one takes the
// fill of the content below and opens into it (no line at its bottom, lines at its sides but the
// left of the first); the others are darker with a line at their bottom, and a filler of their
// look takes the rest of the row. Icon tabs (an [unselected, selected] pair of picture files per
// tab): the icon before the text, the selected tab lighter with lines at its top and right, and at
// its left; transparent, no fill and no lines. A tap on a tab calls back with its position.
class AIWinTapBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double designHeight = 41;
    static constexpr double designTabWidth = 160;
    static inline const QColor contentFill = QColor::fromRgba(0xFF333333);
    static inline const QColor tabFill = QColor::fromRgba(0xFF262626);
    static inline const QColor line = QColor::fromRgba(0xFF484848);

    using Icons = QList<std::pair<QString, QString>>;

    AIWinTapBar(int selected, QStringList titles, std::function<void(int)> onTap, std::optional<Icons> icons,
                bool transparent, QWidget *parent = nullptr);

    int selected() const { return m_selected; }
    void setSelected(int index);
    QStringList titles() const { return m_titles; }
    // The tabs' texts in another language; the selection stays.
    void setTitles(const QStringList &titles);
    // Where tab `index` lies; the filler follows the last one.
    QRectF tabRect(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int tabAt(QPointF point) const;
    void paintTextTab(QPainter &painter, int index) const;
    void paintIconTab(QPainter &painter, int index) const;

    int m_selected;
    QStringList m_titles;
    std::function<void(int)> m_onTap;
    std::optional<Icons> m_icons;
    bool m_transparent;
    int m_pressed = -1;
};
