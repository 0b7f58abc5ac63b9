#pragma once

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

// One rectangular section of a picture file, scaled to fit the box without distortion and
// centred in it. The file is decoded once, off the UI thread; until then, or when it cannot be
// decoded, the box is empty (the load is tried again at the next setSection).
class CustomImageView : public QWidget {
    Q_OBJECT
public:
    // Hears the size the section was painted at, on every paint.
    using SizeListener = std::function<void(double width, double height)>;

    CustomImageView(QRectF section, QString path, SizeListener onPainted = {}, QWidget *parent = nullptr);

    void setSection(QRectF section);
    bool hasPicture() const { return !m_picture.isNull(); }

    // The section cut to the picture: right and bottom at most the picture's width and height.
    static QRectF clampedSection(const QRectF &section, const QSizeF &picture);
    // Where the clamped section lands in a box of `box`; empty for a section without area, which
    // is then not drawn.
    static QRectF destination(const QRectF &clamped, const QSizeF &box);

signals:
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    QRectF m_section;
    QString m_path;
    SizeListener m_onPainted;
    QImage m_picture;
    bool m_loading = false;
};
