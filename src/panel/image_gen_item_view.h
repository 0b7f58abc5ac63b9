#pragma once

#include "panel/image_gen_item_bloc.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class CustomImageView;
class I18N;
class QLabel;
class TipDialogWidgets;

// One result tile of the panel's grid: the picture and, while the pointer is over the tile, the
// dark layer with its insert, save and delete actions. The tile owns its logic object, so its
// inserting flag lives as long as the tile (the grid keeps a tile per result id).
class ImageGenItemView : public QWidget {
    Q_OBJECT
public:
    ImageGenItemView(ImageGenItemBloc::Collaborators collaborators, std::shared_ptr<ImageListItem> item,
                     std::shared_ptr<I18N> texts, std::shared_ptr<TipDialogWidgets> tipDialogs,
                     QWidget *parent = nullptr);
    ~ImageGenItemView() override;

    ImageGenItemBloc &bloc() { return *m_bloc; }
    // The hover layer's buttons, null while the layer is hidden.
    QWidget *insertButton() const;
    QWidget *downloadButton() const;
    QWidget *deleteButton() const;
    bool hoverShown() const;

    // How the picture is shown, always fitted into the tile without distortion: whole (a result
    // made without a selection), or the section that lands on its selection.
    enum class PictureMode { fitted, section };
    PictureMode pictureMode() const { return m_mode; }
    // The view of the picture (its section, its file).
    CustomImageView *picture() const;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void setHover(bool hover);
    void choosePicture();
    void askDelete();

    std::unique_ptr<ImageGenItemBloc> m_bloc;
    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<TipDialogWidgets> m_tipDialogs;
    PictureMode m_mode = PictureMode::fitted;
    QPointer<CustomImageView> m_section;
    QWidget *m_layer = nullptr;
    QWidget *m_insert = nullptr;
    QLabel *m_insertText = nullptr;
    QWidget *m_download = nullptr;
    QWidget *m_delete = nullptr;
};
