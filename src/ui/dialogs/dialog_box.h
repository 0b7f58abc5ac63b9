#pragma once

#include "ui/text_styles.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The panel every confirmation and notice shows in: 300 design units wide, the dialog grey, rounded
// corners, its content in one column.
class DialogBox : public QWidget {
    Q_OBJECT
public:
    static constexpr double designWidth = 300;
    static constexpr double designCornerRadius = 12;
    static inline const QColor background = QColor::fromRgba(0xFF535353);

    explicit DialogBox(QWidget *parent = nullptr);

    QVBoxLayout *column() const { return m_column; }
    double cornerRadius() const;
    QSize sizeHint() const override;

    // A white label for the column: wrapped, centred when asked.
    static QLabel *label(const QString &text, const TextStyle &style, bool centred);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_column;
};
