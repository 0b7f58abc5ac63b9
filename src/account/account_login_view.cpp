/*
 * Builds the login screen's widgets once; render() then changes only the dots, the eye picture and
 * the two message rows. Typed text goes from a field to a controller shared with the state, whose
 * signal the logic object copies into its current state. Taps and Enter become events for the
 * logic object, and its stateChanged signal leads back to render(). Whether the e-mail warning
 * shows is decided and kept here, outside that state. When tracing is on, the layout is recorded
 * after the first show and after later renders.
 */
#include "account/account_login_view.h"

#include "account/account_login_bloc.h"
#include "account/account_look.h"
#include "account/field_box.h"
#include "account/poster_background.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/image_tap.h"
#include "ui/controls/pill_button.h"
#include "ui/window/tool_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

using AccountLook::px;

namespace {

// Design units: px() turns them into pixels where a widget's size is set.
constexpr double blockWidth = 416;
constexpr double fieldHeight = 44;

// A row kept in the layout while hidden, so the controls below it never jump.
void keepPlace(QWidget *widget)
{
    // By default a layout gives a hidden widget's room to its neighbours. With this flag, the
    // links and the login button stay put when a warning comes or goes.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace

AccountLoginView::AccountLoginView(AccountLoginBloc *bloc, std::shared_ptr<I18N> texts,
                                   std::function<void(const QString &)> launchWeb, bool offerTestLogin, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("accountLoginView"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The widgets below are made without a parent; a layout installed on a widget gives them one
    // when they are added, and with it their owner.
    m_poster = new PosterBackground(m_texts->imgFile(LangImgKey::bg_poster));
    stack->addWidget(m_poster);

    auto *column = new QVBoxLayout(m_poster);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ToolBar::mainToolbar(m_texts, false));
    column->addSpacing(px(79));
    m_logo = new QLabel;
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setPixmap(AccountLook::picture(*m_texts, LangImgKey::logo_name_slogan, QSizeF(165, 198)));
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addSpacing(px(11));
    // buildInputs() must come before render() below, which uses the password field, the eye
    // picture and both message rows without a null check.
    column->addWidget(buildInputs(launchWeb, offerTestLogin), 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(bloc, &BlocBase::stateChanged, this, &AccountLoginView::render);
    // No state has been emitted to this view yet, so the first look is drawn by hand; among other
    // things this hides both message rows.
    render();
}

bool AccountLoginView::validateEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[\w-]+(\.[\w-]+)*@[\w-]+(\.[\w-]+)+$)"));
    return pattern.match(text).hasMatch();
}

QWidget *AccountLoginView::warningRow(const QString &text)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(px(4));
    auto *icon = new QLabel;
    icon->setPixmap(AccountLook::picture(*m_texts, LangImgKey::ic_warn_1, QSizeF(14, 14)));
    line->addWidget(icon);
    line->addWidget(AccountLook::label(text, 12, AccountLook::errorText));
    line->addStretch(1);
    // The row comes back without a parent, for the caller to name, place and hide or show.
    keepPlace(row);
    return row;
}

QWidget *AccountLoginView::buildInputs(const std::function<void(const QString &)> &launchWeb, bool offerTestLogin)
{
    const AccountLoginState &state = m_bloc->state();
    auto *block = new QWidget;
    block->setFixedWidth(px(blockWidth));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(AccountLook::label(m_texts->text(LangKey::email), 14, AccountLook::labelText));
    column->addSpacing(px(8));
    auto *emailBox = new FieldBox(QSize(px(blockWidth), px(fieldHeight)), sd(8), AccountLook::fieldFill);
    m_email = AccountLook::lineEdit(m_texts->text(LangKey::input_email), 14, maxLength);
    m_email->setObjectName(QStringLiteral("emailField"));
    // Filled before textChanged is connected further down, so text already in the controller
    // neither runs the e-mail check nor raises the warning; only a later change does.
    m_email->setText(state.accountController->text());
    emailBox->row()->addWidget(m_email);
    column->addWidget(emailBox);
    column->addSpacing(px(6));
    m_emailWarning = warningRow(m_texts->text(LangKey::enter_email_legal));
    m_emailWarning->setObjectName(QStringLiteral("emailWarning"));
    column->addWidget(m_emailWarning);
    column->addSpacing(px(10));

    column->addWidget(AccountLook::label(m_texts->text(LangKey::password), 14, AccountLook::labelText));
    column->addSpacing(px(8));
    auto *passwordBox = new FieldBox(QSize(px(blockWidth), px(fieldHeight)), sd(8), AccountLook::fieldFill);
    m_password = AccountLook::lineEdit(m_texts->text(LangKey::input_password), 14, maxLength);
    m_password->setObjectName(QStringLiteral("passwordField"));
    // The field's 270 and the eye's 32 leave at most 114 of the box's 416 units to the stretch,
    // which pushes the eye to the end of the box.
    m_password->setFixedWidth(px(270));
    m_password->setText(state.passwordController->text());
    passwordBox->row()->addWidget(m_password);
    passwordBox->row()->addStretch(1);
    m_eyePicture = new QLabel;
    m_eyePicture->setAlignment(Qt::AlignCenter);
    // Larger than the 20 by 20 picture render() puts in it: the whole height of the field takes
    // the tap.
    m_eyePicture->setFixedSize(px(32), px(fieldHeight));
    m_eye = new ImageTap([bloc = m_bloc] { bloc->add(TogglePasswordObscureEvent{}); }, m_eyePicture);
    m_eye->setObjectName(QStringLiteral("passwordEye"));
    m_eye->setCursor(Qt::PointingHandCursor);
    passwordBox->row()->addWidget(m_eye);
    column->addWidget(passwordBox);
    column->addSpacing(px(6));

    auto *errorLine = new QHBoxLayout;
    errorLine->setContentsMargins(0, 0, 0, 0);
    m_passwordError = warningRow(m_texts->text(LangKey::password_error));
    m_passwordError->setObjectName(QStringLiteral("passwordError"));
    errorLine->addWidget(m_passwordError, 1);
    // `launchWeb` is a reference to the constructor's argument, which is gone by the time of a
    // tap, so the closure captures a copy. The address is asked for at the tap, not now.
    m_forget = AccountLook::link(m_texts->text(LangKey::forget_password), 13, AccountLook::dimText,
                                 [launchWeb] { launchWeb(Constants::forgetPassword()); });
    m_forget->setObjectName(QStringLiteral("forgetPassword"));
    errorLine->addWidget(m_forget);
    column->addLayout(errorLine);

    column->addSpacing(px(51));
    // Width and height go in as design units here, without px().
    m_login = ButtonWidgets::primaryActiveButton(m_texts->text(LangKey::login), fieldHeight, {},
                                                 [bloc = m_bloc] { bloc->add(LoginAccountLoginEvent{}); }, blockWidth);
    m_login->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(m_login, 0, Qt::AlignHCenter);

    column->addSpacing(px(20));
    auto *registerLine = new QHBoxLayout;
    registerLine->setContentsMargins(0, 0, 0, 0);
    registerLine->setSpacing(px(4));
    registerLine->addStretch(1);
    registerLine->addWidget(AccountLook::label(m_texts->text(LangKey::no_account), 13, AccountLook::dimText));
    m_register = AccountLook::link(m_texts->text(LangKey::to_register), 13, AccountLook::accent,
                                   [launchWeb] { launchWeb(Constants::registerPage()); });
    m_register->setObjectName(QStringLiteral("registerLink"));
    registerLine->addWidget(m_register);
    registerLine->addStretch(1);
    column->addLayout(registerLine);

    // Without the offer m_testLogin stays null, which testLogin() passes on to its callers.
    if (offerTestLogin) {
        column->addSpacing(px(16));
        auto *text = AccountLook::label(QStringLiteral("测试登录"), 13, AccountLook::testLink);
        m_testLogin = new CommonTap([bloc = m_bloc] { bloc->add(TestLoginEvent{}); }, text);
        m_testLogin->setObjectName(QStringLiteral("testLogin"));
        m_testLogin->setCursor(Qt::PointingHandCursor);
        column->addWidget(m_testLogin, 0, Qt::AlignHCenter);
    }

    // What is typed goes to the state's controllers; Enter in either field logs in.
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Reaches the logic object at once through the controller's changed signal, so a login
        // started by the next Enter uses this text.
        m_bloc->state().accountController->setText(text);
        // Clearing the field counts as invalid too. The flag only drives the warning: the logic
        // object refuses a login just for an empty account or password, not for a malformed
        // address.
        m_emailInvalid = !validateEmail(text);
        // The flag is not part of the logic object's state, and typing emits no state, so the view
        // has to redraw itself.
        render();
    });
    // No render() here: nothing drawn depends on the password's text.
    connect(m_password, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_bloc->state().passwordController->setText(text); });
    // Enter sends the same event as the button. It may arrive while a login runs; the logic
    // object's one-login guard drops it.
    for (QLineEdit *field : {m_email, m_password})
        connect(field, &QLineEdit::returnPressed, this, [this] { m_bloc->add(LoginAccountLoginEvent{}); });
    return block;
}

void AccountLoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Positions are final once the window has been laid out, on the next turn of the loop.
    QTimer::singleShot(0, this, &AccountLoginView::recordLayout);
}

void AccountLoginView::render()
{
    const AccountLoginState &state = m_bloc->state();
    // Runs at each state, so each step has to bear repetition: the same state drawn twice gives
    // the same screen.
    AccountLook::showAsDots(m_password, state.obscurePassword);
    m_eyePicture->setPixmap(AccountLook::picture(
        *m_texts, state.obscurePassword ? LangImgKey::passwordHide : LangImgKey::passwordShow, QSizeF(20, 20)));
    // Hidden until the first edit, since the flag starts false.
    m_emailWarning->setVisible(m_emailInvalid);
    m_passwordError->setVisible(state.loginFailed);
    // Before the first show there is no layout worth recording, and showEvent() takes care of that
    // one. The timer has this view as its context, so a view deleted in the meantime gets no call.
    if (isVisible())
        QTimer::singleShot(0, this, &AccountLoginView::recordLayout);
}

// For the process tests: where the controls are and what the screen shows; never what is typed.
void AccountLoginView::recordLayout()
{
    // Runs one turn after it was queued and reads the state as it is by then: two renders in one
    // turn give two records of the same, latest state.
    if (!StartupTrace::enabled())
        return;
    const AccountLoginState &state = m_bloc->state();
    StartupTrace::record("loginPage",
                         Json{{"windowId", 0},
                              {"nativeWindow", qulonglong(window()->winId())},
                              {"lang", langCode(m_texts->currentLang()).toStdString()},
                              {"loginFailed", state.loginFailed},
                              {"emailInvalid", m_emailInvalid},
                              {"obscurePassword", state.obscurePassword},
                              {"controls", Json{{"email", StartupTrace::centreOf(m_email)},
                                                {"password", StartupTrace::centreOf(m_password)},
                                                {"eye", StartupTrace::centreOf(m_eye)},
                                                {"login", StartupTrace::centreOf(m_login)},
                                                {"forgetPassword", StartupTrace::centreOf(m_forget)},
                                                {"register", StartupTrace::centreOf(m_register)},
                                                {"testLogin", StartupTrace::centreOf(m_testLogin)}}}});
}

#include "moc_account_login_view.cpp"
