#pragma once

#include "model/image_list_item.h"

#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class ImageLoaderX;
class PictureView;

// The result view of the crop and expand window: the selected result fitted in the box of its
// aspect, the insert layer over it while the pointer is there, the generate-again pill for the
// window's latest result and the download icon.
class CropResultView : public QWidget {
    Q_OBJECT
public:
    static constexpr int decodeLimit = 2560;
    // The least room, in design units, between the generate-again pill's ends and what it holds.
    static constexpr double pillPadding = 18;

    struct Actions {
        std::function<void()> hoverChanged;   // the pointer entered or left the picture
        std::function<void()> insert;
        std::function<void()> generateAgain;
        std::function<void()> download;
    };

    CropResultView(std::shared_ptr<I18N> texts, std::shared_ptr<ImageLoaderX> loader, Actions actions,
                   QWidget *parent = nullptr);

    // The box the picture takes in `available`, of the aspect of the item's "size_ai"; an item
    // without a usable one (an older history file) takes the picture's own aspect.
    static QSizeF pictureBox(QSizeF available, const QList<double> &sizeAi, QSize pictureSize);

    void show(const ImageListItem &item, bool hovered, bool latest);
    // Draws its texts again in the current language.
    void retranslate();

    QWidget *picture() const;
    QWidget *hoverLayer() const { return m_layer; }
    QWidget *againPill() const { return m_again; }
    QWidget *downloadIcon() const { return m_download; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void load();

    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<ImageLoaderX> m_loader;
    Actions m_actions;
    QString m_pid;
    QList<double> m_sizeAi;
    QSize m_pictureSize;
    QString m_path;
    PictureView *m_picture = nullptr;
    QWidget *m_layer;
    QWidget *m_again;
    QWidget *m_download;
};
