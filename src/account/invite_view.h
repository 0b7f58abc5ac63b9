#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class InviteBloc;
class QLineEdit;

// The invitation screen: the poster, the main window's title bar without the fold button, the
// logo, the title and its line, the code field with its filter, the confirm button and, at the
// foot, the link to the page that tells how to get a code.
class InviteView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxLength = 30;

    InviteView(InviteBloc *bloc, std::shared_ptr<I18N> texts, std::function<void(const QString &)> launchWeb,
               QWidget *parent = nullptr);

    // The code field's filter: every CJK unified ideograph from U+4E00 to U+9FA5 goes, then the
    // text is cut to its first 30 characters.
    static QString filterCode(const QString &text);

    QLineEdit *codeField() const { return m_code; }
    QWidget *confirmButton() const { return m_confirm; }
    QWidget *howToLink() const { return m_howTo; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void filterTyped(const QString &typed);
    void recordLayout();

    InviteBloc *m_bloc;
    std::shared_ptr<I18N> m_texts;
    QLineEdit *m_code = nullptr;
    QWidget *m_confirm = nullptr;
    QWidget *m_howTo = nullptr;
};
