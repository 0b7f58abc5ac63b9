#pragma once

#include "core/page_state.h"

#include <QWidget>

#include <memory>

class I18N;
class TestPageBloc;
class WindowController;

// The developer test window (kind TEST): its title bar "测试" over an empty page.
class TestPageView : public QWidget {
    Q_OBJECT
public:
    TestPageView(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                 std::shared_ptr<I18N> texts, QWidget *parent = nullptr);
    ~TestPageView() override;

    const TestPageBloc &bloc() const { return *m_bloc; }

private:
    void render();

    std::shared_ptr<WindowController> m_controller;
    std::shared_ptr<I18N> m_texts;
    std::unique_ptr<TestPageBloc> m_bloc;
    QWidget *m_toolbar = nullptr;
};
