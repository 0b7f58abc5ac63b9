#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class ScaleTap;

// A state page: what stands in for a list that has nothing to show (empty, failed, timed out). A
// grey box filling its space with, centred, a picture, a line of text and, when the page has one,
// a button over the button picture.
class EmptyStateWidget : public QWidget {
    Q_OBJECT
public:
    struct Button {
        QString text;
        // Drawn fitted inside the button as its background.
        QPixmap background;
        // None: the button does nothing when tapped.
        std::function<void()> onTap;
    };

    static constexpr QRgb pageColor = 0xFF535353;

    // Takes ownership of `picture`.
    EmptyStateWidget(QWidget *picture, const QString &text, std::optional<Button> button, QWidget *parent = nullptr);

    QWidget *picture() const { return m_picture; }
    QLabel *textLabel() const { return m_text; }
    // Null for a page without a button.
    ScaleTap *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_picture;
    QLabel *m_text;
    ScaleTap *m_button = nullptr;
};
