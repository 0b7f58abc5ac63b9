#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// Lays its widgets out in rows, left to right, each at its own size, wrapping at its width; its
// height is what the rows take. It keeps the widgets in the order they were added.
class WrapBox : public QWidget {
    Q_OBJECT
public:
    WrapBox(int spacingPx, int rowSpacingPx, QWidget *parent = nullptr);

    // Takes the widget; it goes after the others.
    void append(QWidget *widget);
    // Deletes the widgets from `index` on.
    void truncate(int index);
    int count() const { return int(m_items.size()); }
    QWidget *at(int index) const { return m_items.at(index); }
    // Places the widgets again; call after changing their sizes.
    void relayout();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The height of the rows at `width`; places the widgets when `place`.
    int arrange(int width, bool place);

    int m_spacing;
    int m_rowSpacing;
    QList<QWidget *> m_items;
    int m_laidOutWidth = -1;
};
