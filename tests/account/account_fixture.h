#pragma once

#include "core/lang_key.h"
#include "net/net_fixture.h"
#include "support/reserved_port.h"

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
    // The texts of the toasts the request layer showed, in order.
    QStringList requestLayerToasts() const;

    // While it lives, backend requests go to a loopback port where nothing listens.
    class UnreachableBackend {
    public:
        UnreachableBackend();
        ~UnreachableBackend();
        UnreachableBackend(const UnreachableBackend &) = delete;
        UnreachableBackend &operator=(const UnreachableBackend &) = delete;

    private:
        QByteArray m_before;
        const ReservedPort m_closed;
    };

    // A way a backend request fails, and the toast the user is to see for it.
    struct BackendFailure {
        const char *name;
        BackendDouble::Fault fault;  // of the endpoint, while the backend is reachable
        bool unreachable;            // nothing listens where the requests go
        LangKey shown;
    };
    // A server error, a refused connection and a backend that never answers.
    static const std::vector<BackendFailure> backendFailures;
    // Makes the endpoint `path` fail as `failure` says; an unreachable backend lasts as long as the
    // answer. The toasts shown so far are forgotten.
    std::unique_ptr<UnreachableBackend> failBackend(const QString &path, const BackendFailure &failure);

    std::shared_ptr<I18N> texts;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<UIX> uix;
    std::vector<std::string> steps;
};
