#pragma once

#include <QWidget>

// The main window's root view: the application shell around the main content. While it exists it
// takes the calls of the tool windows onto the window's bus.
class EntryPage : public QWidget {
    Q_OBJECT
public:
    explicit EntryPage(QWidget *content, QWidget *parent = nullptr);
    ~EntryPage() override;
};
