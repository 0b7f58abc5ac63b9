#pragma once

#include <QLineEdit>

// A one-line field whose text and hint stand in its middle. QLineEdit hides a centred field's
// hint while the field has the focus (its caret would sit in the hint's middle), so a field that
// takes the focus as its screen opens would never show its hint. This one, while it is empty,
// lays its line out from the left with a margin that puts the hint in the middle: the hint shows,
// focused or not, with the caret just before it. The first character brings the centring back.
class CentredHintField : public QLineEdit {
    Q_OBJECT
public:
    explicit CentredHintField(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void fit();

    // Text being composed by an input method is shown where the caret is, like typed text.
    bool m_composing = false;
};
