#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

// A checkbox drawn with two views: one shown for true, one for false. A tap flips the shown value,
// redraws and then tells the owner the new value; the owner's value wins again whenever it sets it
// (setValue stands for the owner rebuilding the box), even when it is the value it set before.
class ImageCheckbox : public QWidget {
    Q_OBJECT
public:
    // Takes both views.
    ImageCheckbox(QWidget *trueImage, QWidget *falseImage, bool value, std::function<void(bool)> onChanged,
                  QWidget *parent = nullptr);

    // The value as the owner gives it; the shown value follows it.
    void setValue(bool value);
    bool shownValue() const { return m_shown; }

    // As large as the larger picture, each within its own size limits.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void showValue(bool value);

    QPointer<QWidget> m_trueImage;
    QPointer<QWidget> m_falseImage;
    QStackedLayout *m_stack;
    std::function<void(bool)> m_onChanged;
    bool m_shown = false;
};
