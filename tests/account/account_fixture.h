#pragma once

#include "net/net_fixture.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class I18N;
class UIX;

// A shown main window's worth of what the account screens use: the network objects against the
// backend double (NetFixture), the packaged texts in simplified Chinese, a window and its UIX.
// What the screens' collaborators were asked to do is kept in order in `steps`.
class AccountScreenTest : public NetFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs queued work (page handlers, replies from the doubles) until `done`; answers done().
    bool settleUntil(const std::function<bool()> &done);
    // Lets queued work run for a moment of real time, for checking that nothing happens.
    void settleBriefly();
    // Clicks the middle of a control, as a user's tap that the tap guard lets through.
    static void tap(QWidget *control);
    bool stepped(const std::string &step) const;
    // The demo user logged in: the account holds the backend double's login data.
    void logIn();

    std::shared_ptr<I18N> texts;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<UIX> uix;
    std::vector<std::string> steps;
};
