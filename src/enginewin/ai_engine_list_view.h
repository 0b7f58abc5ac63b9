#pragma once

#include "core/lang.h"
#include "fleet/multi_window_listener.h"

#include <QWidget>

#include <memory>

class AiEngineListBloc;
class EngineCard;
class I18N;
class WebLinkOpener;
class LoadingPageWrapper;
class QScrollArea;
class WindowController;

// The engine list window's screen: the title bar, the grid of engine cards, the add button and
// the help link. It renders its logic object's state, turns taps into its events, and passes its
// window's focus and resizes on.
class AiEngineListView : public QWidget, public MultiWindowListener {
    Q_OBJECT
public:
    AiEngineListView(AiEngineListBloc &bloc, std::shared_ptr<WindowController> controller,
                     std::shared_ptr<I18N> texts, std::shared_ptr<const WebLinkOpener> web, QWidget *parent = nullptr);
    ~AiEngineListView() override;

    // The cards as drawn now, in list order.
    QList<EngineCard *> cards() const;
    QWidget *addButton() const { return m_add; }

    void onWindowFocus() override;
    void onWindowResized() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void rebuild();
    // For the process tests: where each card and the add button lie in the native window.
    void recordLayout();

    AiEngineListBloc &m_bloc;
    std::shared_ptr<WindowController> m_controller;
    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<const WebLinkOpener> m_web;
    // The language the screen was built in.
    Lang m_lang = Lang::zh_CN;
    LoadingPageWrapper *m_wrapper = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_toolbar = nullptr;
    QWidget *m_grid = nullptr;
    QWidget *m_add = nullptr;
    QWidget *m_help = nullptr;
};
