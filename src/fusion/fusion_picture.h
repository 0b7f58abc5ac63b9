#pragma once

#include "ui/pictures/image_loader_x.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class SizedPicture;

// A picture of the art fusion screens, drawn over the whole widget: a file, or a network address
// (beginning with "http") fetched through the window's picture loader. It is decoded off the UI
// thread at about the size it shows, among the window's tiles (SizedPicture), so a history of
// 4096 px results costs the memory of its tiles; it is decoded again only when the path changes,
// the widget grows past what was decoded, or the window let the tile go. A picture shown alone
// (the panels' large pictures) may be decoded whole up to the decode limit, a tile of the history
// only within a tile's share (ImageLoaderX::Share).
class FusionPicture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain };

    FusionPicture(Fit fit, ImageLoaderX::Share share, std::shared_ptr<ImageLoaderX> loader, QWidget *parent = nullptr);
    ~FusionPicture() override;

    // Nothing shows for the empty path.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    // What the widget draws; null while it has nothing to draw.
    QImage picture() const;
    // Where the picture lies in the widget.
    QRectF pictureRect() const;
    // The corner radius of the clip, in pixels.
    void setRadius(double radius);

signals:
    // A picture was decoded, or the one shown was let go for a new path.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitPicture();

    Fit m_fit;
    ImageLoaderX::Share m_share;
    std::shared_ptr<ImageLoaderX> m_loader;
    QString m_path;
    std::unique_ptr<SizedPicture> m_picture;
    double m_radius = 0;
};
