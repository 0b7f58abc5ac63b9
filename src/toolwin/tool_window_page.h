#pragma once

#include "core/page_state.h"

#include <QWidget>

#include <memory>

class I18N;
class IMainWindowLink;
class QLabel;
class ToolPageBloc;
class WindowController;

// The page of a tool-window kind whose own screen is not part of the program yet: it shows the
// window's title in the current language and the arguments the window was opened with, and keeps
// the rules of every tool window. Without a language service it shows the kind's name.
class ToolWindowPage : public QWidget {
    Q_OBJECT
public:
    ToolWindowPage(const QString &kindName, std::shared_ptr<WindowController> controller, const RouteSettings &route,
                   std::shared_ptr<IMainWindowLink> mainWindow, std::shared_ptr<I18N> texts,
                   QWidget *parent = nullptr);
    ~ToolWindowPage() override;

    // What the page shows of its launch arguments.
    QString argumentsText() const;
    QString titleText() const;

private:
    void render();

    std::shared_ptr<I18N> m_texts;
    std::unique_ptr<ToolPageBloc> m_bloc;
    QLabel *m_title;
    QLabel *m_arguments;
    bool m_reported = false;
};
