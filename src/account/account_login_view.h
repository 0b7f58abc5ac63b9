#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AccountLoginBloc;
class FieldBox;
class I18N;
class PosterBackground;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The login screen: the poster, the main window's title bar without the fold button, the logo,
// the e-mail and password fields with their warning and error rows, the links to the forgotten
// password and registration pages, the login button and, in development builds with a test
// account, the one-tap login. It renders the logic object's states; the e-mail check is its own.
class AccountLoginView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxLength = 30;

    // `launchWeb` opens a web page in the system browser; `offerTestLogin` shows the one-tap login.
    AccountLoginView(AccountLoginBloc *bloc, std::shared_ptr<I18N> texts, std::function<void(const QString &)> launchWeb,
                     bool offerTestLogin, QWidget *parent = nullptr);

    // An e-mail address: dot-separated words (letters, digits, "_" and "-"), one "@", and at least
    // one dot after it.
    static bool validateEmail(const QString &text);

    bool emailInvalid() const { return m_emailInvalid; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QWidget *eyeIcon() const { return m_eye; }
    QWidget *emailWarning() const { return m_emailWarning; }
    QWidget *passwordError() const { return m_passwordError; }
    QWidget *forgetLink() const { return m_forget; }
    QWidget *registerLink() const { return m_register; }
    QWidget *loginButton() const { return m_login; }
    // Null when the build offers no one-tap login.
    QWidget *testLogin() const { return m_testLogin; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void recordLayout();
    QWidget *buildInputs(const std::function<void(const QString &)> &launchWeb, bool offerTestLogin);
    QWidget *warningRow(const QString &text);

    AccountLoginBloc *m_bloc;
    std::shared_ptr<I18N> m_texts;
    bool m_emailInvalid = false;
    PosterBackground *m_poster = nullptr;
    QLabel *m_logo = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QWidget *m_eye = nullptr;
    QLabel *m_eyePicture = nullptr;
    QWidget *m_emailWarning = nullptr;
    QWidget *m_passwordError = nullptr;
    QWidget *m_forget = nullptr;
    QWidget *m_register = nullptr;
    QWidget *m_login = nullptr;
    QWidget *m_testLogin = nullptr;
};
