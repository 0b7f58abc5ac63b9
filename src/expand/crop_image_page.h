#pragma once

#include "core/page_state.h"
#include "expand/crop_image_bloc.h"
#include "toolwin/insert_btn.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class GetCropFrameUI;
class I18N;
class TipDialogWidgets;
class UIX;
class WindowController;

// The crop and expand window's page (window 60): it makes the window's logic object on its launch
// arguments, starts it, and shows a plain screen over it: the expand editor with the generate,
// insert and advanced controls. The window's own screen (the result view, the expand panel with
// its prompts and history) takes that plain screen's place; the page and its logic stay.
class CropImagePage : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // The logic's collaborators; the page fills in the screen's ports.
        CropImageBloc::Collaborators logic;
        std::shared_ptr<UIX> uix;
        std::shared_ptr<TipDialogWidgets> tips;
        std::shared_ptr<I18N> texts;
        std::function<void(const QUrl &)> launchWeb;
    };

    CropImagePage(std::shared_ptr<WindowController> controller, const RouteSettings &route, Services services,
                  QWidget *parent = nullptr);
    ~CropImagePage() override;

    CropImageBloc &bloc() const { return *m_bloc; }
    GetCropFrameUI *editor() const { return m_editor; }
    QWidget *generateButton() const { return m_generate; }
    InsertBtn *insertButton() const { return m_insert; }
    QWidget *advancedButton() const { return m_advanced; }

private:
    void render();

    std::unique_ptr<CropImageBloc> m_bloc;
    std::shared_ptr<I18N> m_texts;
    GetCropFrameUI *m_editor = nullptr;
    QWidget *m_generate = nullptr;
    InsertBtn *m_insert = nullptr;
    QWidget *m_advanced = nullptr;
    bool m_reported = false;
};
