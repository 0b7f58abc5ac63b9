#pragma once

#include <QEasingCurve>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QListWidget;
class QVariantAnimation;

// The opened list of a drop-down, in the window's floating layer: a child of the window that
// covers all of it above the page (and above a dialog the drop-down sits in), so a tap outside the
// list closes it and a second tap on the field cannot reach the field. The list follows its anchor
// (the field or the button) while the window or the anchor moves, grows open with an animation and
// shrinks closed before it goes.
class DropdownOverlay : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int rowHeight = 40;
        // The list box's height for a number of rows.
        std::function<int(int rows)> boxHeight;
        double cornerRadius = 5;
        double shadowBlur = 8;
        QFont font;
        QColor textColour = Qt::white;
        // True: the list covers its anchor and extends downward (or upward when flipped);
        // false: the list starts just below the anchor (or ends just above it).
        bool coverAnchor = true;
        int durationMs = 300;
        QEasingCurve curve;
    };

    static constexpr QRgb fillColour = 0xFF414141;
    static constexpr QRgb highlightColour = 0xFF3AB0FA;
    // The outer box is 12 wider than the list on the left and the right and 12 below it.
    static constexpr int inset = 12;
    // Flipped above a covering list: its bottom lies this far below the anchor's top.
    static constexpr int aboveReach = 60 - inset;

    // `highlighted` is the row drawn highlighted (-1: none). `onChoose` hears a tap on a row;
    // `onClosed` runs once the list has shrunk shut (the overlay then deletes itself).
    DropdownOverlay(QWidget *anchor, QStringList items, int highlighted, Look look,
                    std::function<void(const QString &)> onChoose, std::function<void()> onClosed);
    ~DropdownOverlay() override;

    // True when the list still fits below its anchor: the list box's height L against the room
    // from the outer box's top T to the window's bottom H.
    static bool fitsBelow(int windowHeight, int outerTop, int listHeight);

    const QStringList &items() const { return m_items; }
    int highlightedRow() const { return m_highlighted; }
    bool isOpen() const { return m_open; }
    bool isBelow() const { return m_below; }
    // The list box at its full height, in window coordinates.
    QRect listBoxRect() const;
    QListWidget *list() const { return m_list; }
    // 0 closed .. 1 fully open.
    double openness() const;
    // The row drawn in the hover colour: the one under the pointer, in every frame of the slide
    // too (-1: none).
    int hoveredRow() const { return m_hovered; }

    // Taps, as the user's pointer would make them (tests drive the overlay through these too).
    void chooseRow(int row);
    // Starts the closing; the overlay goes once it has shrunk.
    void close();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    // The list moves under a pointer that may stand still, and a still pointer sends no event:
    // each frame asks where the pointer is.
    void followPointer();
    void repaintRow(int row);
    void checkPlacement();
    void run(bool forward);

    QPointer<QWidget> m_anchor;
    // Where the keyboard was before the list took it; it goes back there when the list closes.
    QPointer<QWidget> m_focusBefore;
    QStringList m_items;
    int m_highlighted;
    int m_hovered = -1;
    Look m_look;
    std::function<void(const QString &)> m_onChoose;
    std::function<void()> m_onClosed;
    bool m_open = true;
    bool m_below = true;
    bool m_checked = false;
    QWidget *m_box;
    QListWidget *m_list;
    QVariantAnimation *m_animation;
};
