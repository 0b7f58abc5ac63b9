#pragma once

#include <QColor>
#include <QHBoxLayout>
#include <QWidget>

// The rounded box the account screens' text fields sit in; its row holds the field and whatever
// follows it (the password's eye). Sizes are logical pixels.
class FieldBox : public QWidget {
    Q_OBJECT
public:
    FieldBox(QSize size, double radius, QColor fill, QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    QColor m_fill;
    QHBoxLayout *m_row;
};
