#pragma once

#include "core/page_state.h"

#include <QWidget>

#include <memory>

class IMainWindowLink;
class QLabel;
class ToolPageBloc;
class WindowController;

// The page of a tool-window kind whose own screen is not part of the program yet: it shows the
// kind and the arguments the window was opened with, and keeps the rules of every tool window.
class ToolWindowPage : public QWidget {
    Q_OBJECT
public:
    ToolWindowPage(const QString &kindName, std::shared_ptr<WindowController> controller, const RouteSettings &route,
                   std::shared_ptr<IMainWindowLink> mainWindow, QWidget *parent = nullptr);
    ~ToolWindowPage() override;

    // What the page shows of its launch arguments.
    QString argumentsText() const;

private:
    void render();

    std::unique_ptr<ToolPageBloc> m_bloc;
    QLabel *m_title;
    QLabel *m_arguments;
    bool m_reported = false;
};
