#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class PromptHistoryBloc;
class PromptHistoryView;
class PromptManager;
class PromptWordEditBloc;
class TipDialogWidgets;

// The history panel's place in the history tab. Each time the tab is chosen it makes a new
// history logic and view, started on page 1 without a search; leaving the tab closes them.
class PromptHistoryContainer : public QWidget {
    Q_OBJECT
public:
    // What each new history logic and its rows are made with.
    struct Services {
        // The window's prompt history; it outlives the panel.
        PromptManager *history = nullptr;
        std::shared_ptr<const I18N> texts;
        std::function<void(const QString &)> showToast;
        std::shared_ptr<TipDialogWidgets> dialogs;
        std::function<QCoro::Task<>()> loadForbiddenWords;
        std::function<bool(const QString &)> isForbidden;
    };

    PromptHistoryContainer(PromptWordEditBloc &window, Services services, QWidget *parent = nullptr);
    ~PromptHistoryContainer() override;

    PromptHistoryBloc *bloc() const { return m_bloc.get(); }
    PromptHistoryView *view() const;

private:
    void follow();

    PromptWordEditBloc &m_window;
    Services m_services;
    std::unique_ptr<PromptHistoryBloc> m_bloc;
    QPointer<PromptHistoryView> m_view;
};
