#pragma once

#include <QWidget>

class QVariantAnimation;

// The word lists' loading mark: a turning arc of the accent's blue, stroke 4, in a box with a
// margin of 30 around it. It turns only while shown.
class PromptSpinner : public QWidget {
    Q_OBJECT
public:
    explicit PromptSpinner(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_turn;
    double m_angle = 0;
};
