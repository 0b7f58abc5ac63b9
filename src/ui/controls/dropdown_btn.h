#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class DropdownOverlay;

// The compact choice button of the settings panels: it shows the caller's value and an arrow, and
// opens a menu of texts below itself (above when it does not fit). The arrow points up while the
// menu is open. The caller owns the value: a choice is reported through onChanged and shows once
// the caller sets the new value.
class DropdownBtn : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb hoverColour = 0xFF3AB0FA;
    static constexpr double entryHeight = 40;

    // Sizes in design units.
    DropdownBtn(QStringList items, double width, double height, double menuMaxHeight,
                std::function<void(const QString &)> onChanged, QString value, QWidget *parent = nullptr);
    ~DropdownBtn() override;

    QString value() const { return m_value; }
    void setValue(const QString &value);
    const QStringList &items() const { return m_items; }
    // The menu's texts (a language switch); a menu that is open keeps the texts it opened with.
    void setItems(QStringList items);
    bool arrowDown() const { return m_arrowDown; }
    DropdownOverlay *menu() const;

    // Opens the menu, as a tap does.
    void openMenu();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QStringList m_items;
    double m_menuMaxHeight;
    std::function<void(const QString &)> m_onChanged;
    QString m_value;
    bool m_arrowDown = true;
    QPointer<DropdownOverlay> m_menu;
};
