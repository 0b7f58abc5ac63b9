#pragma once

#include <QWidget>

// A tool window's application shell: the top-level window around its kind's page. It stays hidden
// until the main window's launch shows it. The process ends with it.
class MultiSubWindow : public QWidget {
    Q_OBJECT
public:
    explicit MultiSubWindow(QWidget *page, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *m_page;
};
