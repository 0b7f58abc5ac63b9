#pragma once

#include "fusion/i_style_browser_ports.h"

#include <QPointer>

#include <functional>
#include <memory>

class DialogOverlay;
class I18N;
class ImageLoaderX;
class UIX;

// The style browser's window side: toasts and the style sheet through the window's UIX (the
// sheet is a bottom sheet over a transparent barrier), the file picker for pictures, and what the
// window's composition hands in for the main window, the usage log and the advanced dialog.
class StyleBrowserPorts : public IStyleBrowserPorts {
public:
    static constexpr const char *sheetTag = "styleSheet";

    struct Parts {
        std::shared_ptr<UIX> uix;
        std::shared_ptr<ImageLoaderX> loader;
        std::shared_ptr<I18N> texts;
        // The window's top-level widget, the file picker's parent.
        std::function<QWidget *()> window;
        std::function<void(const QString &method)> tellMainWindow;
        std::function<void(const QString &event, const QString &value)> logUsage;
        // The window's advanced dialog; nothing shows without it.
        std::function<void(MoreStyleBloc &bloc)> showAdvancedDialog;
        // The picker; the system's file picker for pictures when not given.
        std::function<QCoro::Task<std::optional<QString>>()> pickPicture;
    };

    explicit StyleBrowserPorts(Parts parts);

    void toast(const QString &text) override;
    void toast(LangKey text) override;
    void centerToast(const QString &text) override;
    void tellMainWindow(const QString &method) override;
    void logUsage(const QString &event, const QString &value) override;
    QCoro::Task<> openStyleSheet(MoreStyleBloc &bloc) override;
    void closeStyleSheet() override;
    void showAdvancedDialog(MoreStyleBloc &bloc) override;
    QCoro::Task<std::optional<QString>> pickPicture() override;

    // The sheet while it shows.
    DialogOverlay *sheet() const;

private:
    Parts m_parts;
    QPointer<DialogOverlay> m_sheet;
};
