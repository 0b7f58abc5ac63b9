#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class SplashBloc;
class SplashPosterCache;

// The splash screen: the poster of the current language filling the window, the logo in the
// middle and the progress in white below it. It only renders the SplashBloc's states.
class SplashView : public QWidget {
    Q_OBJECT
public:
    using BlocMaker = std::function<std::unique_ptr<SplashBloc>()>;

    // The logic object is made, and its initialisation started, once the view has painted its
    // first frame: the splash is the first thing a designer sees, and the services the log-in
    // needs are made on their first lookup, which would hold that frame back.
    // `posterCache` keeps the poster's cut to the window between runs (none: cut on every start).
    SplashView(BlocMaker makeBloc, std::shared_ptr<I18N> texts,
               std::shared_ptr<const SplashPosterCache> posterCache = nullptr, QWidget *parent = nullptr);
    ~SplashView() override;

    // Null until the first frame has been painted.
    const SplashBloc *bloc() const { return m_bloc.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Covered by the routes above it, the splash keeps none of its pictures; they are read again
    // if it shows once more.
    void hideEvent(QHideEvent *event) override;

private:
    void startBloc();
    // The poster cut to the window's size: from the cache when a run before stored it, else
    // quickly for the first frame and smoothly right after (then stored for the next run).
    const QPixmap &posterFor(QSize size);

    BlocMaker m_makeBloc;
    std::shared_ptr<const SplashPosterCache> m_posterCache;
    std::unique_ptr<SplashBloc> m_bloc;
    // The full-size poster is read only when no cut for the window's size is cached, and again
    // only if the window's size changes: kept, it would hold 4 MB for the whole run under the
    // routes that cover the splash.
    QString m_posterFile;
    QPixmap m_poster;
    QPixmap m_scaledPoster;
    bool m_posterSmooth = false;
    QString m_logoFile;
    QPixmap m_logo;
};
