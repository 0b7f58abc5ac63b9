#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The account screens' backdrop: the poster of the current language covering the widget, centred.
// Only the cut for the widget's size is kept; the full picture is read again when the size changes.
class PosterBackground : public QWidget {
    Q_OBJECT
public:
    explicit PosterBackground(QString posterFile, QWidget *parent = nullptr);

    void setPosterFile(const QString &file);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_file;
    QPixmap m_cut;
};
