#pragma once

#include <QString>
#include <QWidget>

// A fully rounded bar filled from the left to a fraction in the accent gradient, with a short text
// (the percentage) centred over it. Design height 20; as wide as its layout gives it.
class ProgressPill : public QWidget {
    Q_OBJECT
public:
    static constexpr double designHeight = 20;
    static constexpr double designTextSize = 12;
    static inline const QColor track = QColor::fromRgba(0xFF3C3C3C);

    explicit ProgressPill(QWidget *parent = nullptr);

    void setProgress(double fraction, const QString &text);
    double fraction() const { return m_fraction; }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction = 0;
    QString m_text;
};
