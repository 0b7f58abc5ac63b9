#pragma once

#include "core/lang.h"
#include "expand/extend_image_panel_bloc.h"
#include "fleet/multi_window_listener.h"

#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AILoadingUI;
class CropGuideOverlay;
class CropImageBloc;
class CropResultView;
class ExtendImagePanelPage;
class GetCropFrameUI;
class I18N;
class ImageLoaderX;
class LoadingPageWrapper;
class TipDialogWidgets;
class WebLinkOpener;
class WindowController;

// The crop and expand window's screen: the title bar, the work area (the expand editor, under
// the generation's view while one runs, or the selected result), the expand panel, and the
// first-use guide over all of it. It draws the window logic's state and hands it the window's
// events.
class CropImageView : public QWidget, public MultiWindowListener {
    Q_OBJECT
public:
    static constexpr double contentMargin = 9;
    static constexpr double panelGap = 12;

    struct Services {
        std::shared_ptr<I18N> texts;
        std::shared_ptr<ImageLoaderX> loader;
        std::shared_ptr<TipDialogWidgets> tips;
        // Opens the loading view's help link.
        std::shared_ptr<const WebLinkOpener> web;
        ExtendImagePanelBloc::Collaborators panel;
    };

    CropImageView(CropImageBloc &bloc, std::shared_ptr<WindowController> controller, Services services,
                  QWidget *parent = nullptr);
    ~CropImageView() override;

    GetCropFrameUI *editor() const { return m_editor; }
    CropResultView *resultView() const { return m_result; }
    ExtendImagePanelPage *panel() const { return m_panel; }
    CropGuideOverlay *guide() const { return m_guide; }
    AILoadingUI *generationView() const { return m_loading; }
    QWidget *workArea() const { return m_work; }
    QWidget *toolbar() const { return m_toolbar; }

    void onWindowResize() override;
    void onWindowResized() override;
    void onWindowMoved() override;
    void onWindowFocus() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    // Draws every text again in the current language, after a language change.
    void retranslate();
    void renderWorkArea();
    void renderGuide();
    void placeWorkArea();
    // The work area's own resize: one that comes of a window resize waits for its end.
    void workAreaResized();
    // For the process runs: what the window shows and where its controls lie in the window.
    void recordLayout();

    CropImageBloc &m_bloc;
    std::shared_ptr<WindowController> m_controller;
    Services m_s;
    // The language the texts on the screen are in.
    std::optional<Lang> m_lang;
    LoadingPageWrapper *m_wrapper;
    QWidget *m_content;
    QWidget *m_toolbar;
    QWidget *m_work;
    GetCropFrameUI *m_editor;
    CropResultView *m_result;
    ExtendImagePanelPage *m_panel;
    CropGuideOverlay *m_guide;
    AILoadingUI *m_loading = nullptr;
    QString m_loadingPicture;
    QSize m_windowSize;
    bool m_recordPending = false;
    // A record was due before the window showed: it is written once the window is exposed.
    bool m_recordOnExpose = false;
};
