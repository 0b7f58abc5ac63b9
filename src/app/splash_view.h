#pragma once

#include <QWidget>

#include <memory>

class I18N;
class SplashBloc;

// The splash screen: the poster of the current language filling the window, the logo in the
// middle and the progress in white below it. It only renders the SplashBloc's states.
class SplashView : public QWidget {
    Q_OBJECT
public:
    // Takes the logic object; its initialisation starts as the view is made.
    SplashView(std::unique_ptr<SplashBloc> bloc, std::shared_ptr<I18N> texts, QWidget *parent = nullptr);
    ~SplashView() override;

    const SplashBloc &bloc() const { return *m_bloc; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<SplashBloc> m_bloc;
    QPixmap m_poster;
    QPixmap m_logo;
};
