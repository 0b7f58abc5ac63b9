#pragma once

#include <QString>
#include <QWidget>

class QGridLayout;
class QVBoxLayout;

// The page of one gallery section: captioned rows of controls on the dialog grey, so each control
// is seen on the background it is made for.
class GalleryPage : public QWidget {
public:
    explicit GalleryPage(QWidget *parent = nullptr);

    // A caption and a row holding `widgets` side by side.
    void addRow(const QString &caption, const QList<QWidget *> &widgets);
    // A caption over one widget.
    void addBlock(const QString &caption, QWidget *widget);

private:
    QVBoxLayout *m_column;
};
