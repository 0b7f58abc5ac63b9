#pragma once

#include "ui/pictures/picture_view.h"

#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class ImageLoaderX;

// A picture by its path in a box of the given size (design units): nothing for the empty path, a
// network picture (the window's picture loader, fit cover by default) for an address beginning with
// "http", the file at the path otherwise (fit contain by default), decoded off the UI thread at
// the size it shows. The picture takes the box's size unless a side of it is 0: then it keeps its
// own size, centred in the box and cut at its edges.
class RenderImage : public QWidget {
    Q_OBJECT
public:
    RenderImage(const QString &path, QSizeF designSize, std::optional<PictureView::Fit> fit,
                std::shared_ptr<ImageLoaderX> loader, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // The picture's view; null for the empty path.
    PictureView *picture() const { return m_picture; }

    QSize sizeHint() const override { return m_box; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePicture();

    QString m_path;
    QSize m_box;
    PictureView *m_picture = nullptr;
};
