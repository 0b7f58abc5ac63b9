#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class ImageLoaderX;

// A picture of the art fusion screens, drawn over the whole widget: a file, or a network address
// (beginning with "http") fetched through the window's picture loader. A file is decoded off the
// UI thread at about the size it shows, so a history of 4096 px results costs the memory of its
// tiles; it is decoded again only when the path changes or the widget grows past what was decoded.
class FusionPicture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain };

    FusionPicture(Fit fit, std::shared_ptr<ImageLoaderX> loader, QWidget *parent = nullptr);
    ~FusionPicture() override;

    // Nothing shows for the empty path.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    const QImage &picture() const { return m_picture; }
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
    void load();

    Fit m_fit;
    std::shared_ptr<ImageLoaderX> m_loader;
    QString m_path;
    QImage m_picture;
    QSize m_decodedFor;
    double m_radius = 0;
    // Tells a decode that finished after another started that it is stale.
    int m_generation = 0;
};
