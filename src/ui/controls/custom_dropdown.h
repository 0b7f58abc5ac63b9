#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class DropdownOverlay;
class TextController;

// A text style given over a default: the values it sets win, the others stay. The size is in
// design units, as every text size of the program.
struct DropdownTextStyle {
    std::optional<QColor> colour;
    std::optional<double> size;
    std::optional<int> weight;

    DropdownTextStyle over(const DropdownTextStyle &base) const;
    QFont font() const;
};

struct CustomDropdownOptions {
    QStringList items;
    // The caller's: its text is the current choice, empty when nothing is chosen.
    TextController *controller = nullptr;
    QString hintText = QStringLiteral("Select value");
    DropdownTextStyle hintStyle;
    DropdownTextStyle selectedStyle;
    DropdownTextStyle listItemStyle;
    // In design units.
    double borderRadius = 0;
    // Hears each new choice; not called for a choice equal to the present text.
    std::function<void(const QString &)> onChanged;
    // Leave the current choice out of the opened list.
    bool excludeSelected = true;
};

// The drop-down list of texts used inside dialogs: a read-only field that shows the choice (or a
// hint) and, when tapped, opens a list in the window's floating layer that follows the field,
// grows open, and closes when an entry is chosen or the user taps anywhere else. The list opens
// below the field and moves above it when it does not fit below. Its lengths are design units,
// like those of the dialogs it sits in (whose own lengths size the field).
class CustomDropdown : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb fillColour = 0xFF414141;
    static constexpr int maxRowsUnscrolled = 4;
    // The list's lengths, in design units.
    static constexpr int scrollingListHeight = 225;
    static constexpr int emptyListHeight = 12;
    static constexpr int rowHeight = 40;

    explicit CustomDropdown(CustomDropdownOptions options, QWidget *parent = nullptr);
    ~CustomDropdown() override;

    // The entries an opened list shows: without the current choice when it is left out, there is
    // more than one entry and something is chosen.
    static QStringList shownItems(const QStringList &items, const QString &headerText, bool excludeSelected);
    // The row drawn highlighted: the current choice when it is not left out; -1 for none.
    static int highlightedRow(const QStringList &items, const QStringList &shown, const QString &headerText,
                              bool excludeSelected);
    // The list box's height for a number of entries, in pixels.
    static int listHeight(int rows);

    // Opens the list (what a tap on the field does); the open list while it is there.
    void showOverlay();
    DropdownOverlay *overlay() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void reportChange(const QString &text);

    CustomDropdownOptions m_options;
    // The caller's controller may go first.
    QPointer<TextController> m_controller;
    QPointer<DropdownOverlay> m_overlay;
    std::optional<QString> m_recorded;
};
