#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class KeepAlivePage;
class LoadingPageWrapper;
class MainBloc;
class NavMenuView;
class NoEngineView;
class QStackedWidget;

// The pages of the main window, made once the frame has checked its engine.
struct MainPages {
    std::function<QWidget *()> generation;
    std::function<QWidget *()> settings;
};

// The main window's screen: the title bar, then the navigation column and the page shown, or the
// no-engine screen while no engine exists; while tool windows are open a mask below the title bar
// takes every pointer event. Rebuilt from every state the logic object emits.
class MainView : public QWidget {
    Q_OBJECT
public:
    MainView(MainBloc *bloc, std::shared_ptr<I18N> texts, MainPages pages, QWidget *parent = nullptr);

    QWidget *mask() const { return m_mask; }
    NoEngineView *noEngine() const { return m_noEngine; }
    NavMenuView *navMenu() const { return m_nav; }
    // The page view's current page; null before the pages exist.
    QWidget *currentPage() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void buildPages();
    void recordLayout();

    MainBloc *m_bloc;
    MainPages m_pageMakers;
    LoadingPageWrapper *m_loading;
    QStackedWidget *m_body;
    QWidget *m_content;
    NavMenuView *m_nav;
    QStackedWidget *m_pages;
    NoEngineView *m_noEngine;
    QWidget *m_mask;
    bool m_pagesBuilt = false;
};
