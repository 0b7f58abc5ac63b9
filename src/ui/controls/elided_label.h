#pragma once

#include <QLabel>
#include <QString>

// A one-line label that shows as much of its text as its width holds, ending with an ellipsis
// where it is cut, at whatever width the layout gives it. The whole text is its tool tip.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_full; }

    // Any width will do: the text gives way.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refit();

    QString m_full;
};
