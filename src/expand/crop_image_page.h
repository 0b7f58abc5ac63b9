#pragma once

#include "core/page_state.h"
#include "expand/crop_image_bloc.h"
#include "core/json_fwd.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class CropImageView;
class GetCropFrameUI;
class I18N;
class ImageLoaderX;
class InsertBtn;
class TipDialogWidgets;
class UIX;
class WebLinkOpener;
class WindowController;

// The crop and expand window's page (window 60): it makes the window's logic object on its launch
// arguments, starts it, and shows the window's screen over it.
class CropImagePage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The logic's collaborators; the page fills in the screen's ports.
        CropImageBloc::Collaborators logic;
        std::shared_ptr<UIX> uix;
        std::shared_ptr<TipDialogWidgets> tips;
        std::shared_ptr<I18N> texts;
        std::shared_ptr<ImageLoaderX> loader;
        // Opens the window's help links.
        std::shared_ptr<const WebLinkOpener> web;
        // Opens the prompt words window with its launch arguments.
        std::function<void(Json arguments)> openPromptWords;
    };

    CropImagePage(std::shared_ptr<WindowController> controller, const RouteSettings &route, Services services,
                  QWidget *parent = nullptr);
    ~CropImagePage() override;

    CropImageBloc &bloc() const { return *m_bloc; }
    CropImageView *view() const { return m_view; }
    GetCropFrameUI *editor() const;
    QWidget *generateButton() const;
    InsertBtn *insertButton() const;
    QWidget *advancedButton() const;

private:
    void render();

    std::unique_ptr<CropImageBloc> m_bloc;
    CropImageView *m_view = nullptr;
    bool m_reported = false;
};
