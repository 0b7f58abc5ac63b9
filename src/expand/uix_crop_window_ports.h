#pragma once

#include "expand/i_crop_window_ports.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class AIPanelManager;
class DialogOverlay;
class ExtendImageManager;
class I18N;
class TipDialogWidgets;
class UIX;
class WebLinkOpener;

// The crop window's dialogs through its UIX and tip dialogs, and the system save dialog, opened
// without a nested event loop.
class UixCropWindowPorts : public ICropWindowPorts {
public:
    struct Parts {
        std::shared_ptr<UIX> uix;
        std::shared_ptr<TipDialogWidgets> tips;
        std::shared_ptr<I18N> texts;
        // Their flags keep the Chinese-text question single across the window.
        std::shared_ptr<AIPanelManager> holder;
        std::shared_ptr<ExtendImageManager> store;
        // Opens the help document and the advanced dialog's help link.
        std::shared_ptr<const WebLinkOpener> web;
        // The window the save dialog belongs to.
        std::function<QWidget *()> window;
        QUrl help;
    };

    explicit UixCropWindowPorts(Parts parts);

    void showCropHint() override;
    QCoro::Task<std::optional<bool>> askChineseText() override;
    void openAdvancedDialog(CropImageBloc &bloc) override;
    void closeAdvancedDialog() override;
    QCoro::Task<std::optional<QString>> pickSaveTarget(QString suggestedName) override;
    void openHelp() override;

private:
    Parts m_parts;
    QPointer<DialogOverlay> m_advanced;
};
