#pragma once

#include <QWidget>

// The shell of a main-window route: the dark panel, in the program's font, that the route's page
// fills. Its object name ("route:<name>") tells which route a widget belongs to.
class RouteFrame : public QWidget {
    Q_OBJECT
public:
    RouteFrame(const QString &routeName, QWidget *content, QWidget *parent = nullptr);

    QString routeName() const { return m_routeName; }

private:
    QString m_routeName;
};
