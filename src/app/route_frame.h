#pragma once

#include <QWidget>

#include <memory>

class I18N;

// The shell of a main-window route: the dark panel with the logo above the route's content. The
// main page and the login page grow inside it; until their screens exist the content area holds
// what the route has so far (the login route: nothing but the slogan).
class RouteFrame : public QWidget {
    Q_OBJECT
public:
    RouteFrame(const QString &routeName, std::shared_ptr<I18N> texts, QWidget *content, QWidget *parent = nullptr);

    QString routeName() const { return m_routeName; }

private:
    QString m_routeName;
};
