#pragma once

#include "core/page_state.h"
#include "fleet/multi_window_listener.h"
#include "toolwin/photo_shop_setting_bloc.h"
#include "toolwin/ps_config_dialog.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class DialogOverlay;
class I18N;
class QScrollArea;
class QStackedLayout;
class TipDialogWidgets;
class UIX;
class WebLinkOpener;
class WindowController;

// The Photoshop settings window's page (window 30): the title bar, the installation tiles in two
// columns with the current one rimmed, and the button that adds an installation. It tells the main
// window that it opened ("disable_main_control") and each time it gains the focus
// ("multi_window_onfocus").
class PhotoShopSettingView : public QWidget, public PhotoShopSettingDialogs, public MultiWindowListener {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<I18N> texts;
        std::shared_ptr<UIX> uix;
        std::shared_ptr<TipDialogWidgets> tips;
        std::shared_ptr<PhotoshopSettingManager> store;
        std::shared_ptr<IMainWindowLink> mainWindow;
        // Opens the installation dialog's help link.
        std::shared_ptr<const WebLinkOpener> web;
        QUrl installPathHelp;
        bool testEnvironment = false;
        bool dragResize = false;
    };

    PhotoShopSettingView(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                         Collaborators with, QWidget *parent = nullptr);
    ~PhotoShopSettingView() override;

    PhotoShopSettingBloc &bloc() const { return *m_bloc; }
    // The tiles as last drawn, in list order.
    QList<QWidget *> tiles() const;
    QWidget *addButton() const { return m_add; }
    // The installation dialog while it is open.
    PSConfigDialog *configDialog() const;

    // PhotoShopSettingDialogs
    void showConfig(const ConfigRequest &request) override;
    void closeConfig() override;
    void toast(const QString &message) override;
    void toastSaved() override;
    void confirmDelete(std::function<void()> onDelete) override;

    // MultiWindowListener
    void onWindowFocus() override;
    void onWindowResized() override;

private:
    void render();
    QWidget *buildList(const PhotoShopSettingState &state);

    std::shared_ptr<WindowController> m_controller;
    Collaborators m_with;
    std::unique_ptr<PhotoShopSettingBloc> m_bloc;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_toolbar = nullptr;
    QWidget *m_add = nullptr;
    QLayout *m_toolbarSlot = nullptr;
    QPointer<DialogOverlay> m_dialog;
    QList<QWidget *> m_tiles;
};
