// MergePanel: a dark panel of the art fusion window with its title at the top-left.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class FusionPicture;

// A dark panel of the art fusion window with its title at the top-left; `place` lays the content
// into the panel's inner 90 %. Over a picture that fills the panel the title sits on a dark chip.
class MergePanel : public QWidget {
public:
    // The panels' titles and the window's quiet texts.
    static inline const QColor greyText = QColor::fromRgba(0xFF9A9A9A);

    MergePanel(const QString &title, QWidget *parent);

    std::function<void(const QRect &inner)> place;
    void setTitle(const QString &title);
    void setTitleOverPicture(bool over);
    bool titleOverPicture() const;
    // The title goes on its chip whenever `picture` (inside this panel) shows a picture that reaches
    // under it: a square style picture in a short panel reaches the panel's top.
    void titleFollows(FusionPicture *picture);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Title;

    void placeTitle();
    void followPicture();

    Title *m_title;
    QPointer<FusionPicture> m_followed;
};
