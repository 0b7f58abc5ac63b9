#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BaseAIBloc;
class HexagonDotsView;
class I18N;
class ImageLoaderX;
class ProgressPill;
class QLabel;
class WebLinkOpener;

// The view of a running generation in an AI tool window, in a dark box: the input picture
// blurred under a dark veil (a grey placeholder without one), the loading animation, the state
// text, the progress bar of a local Stable Diffusion engine, the cancel link while the engine
// works or the task waits, and the help banner once the generation takes long. It follows the
// logic object's states in place; the blurred picture is made once per picture and box, off the
// UI thread.
class AILoadingUI : public QWidget {
    Q_OBJECT
public:
    // The grey placeholder's size, in design units.
    static constexpr double placeholderWidth = 512;
    static constexpr double placeholderHeight = 682;
    static constexpr double blurSigma = 10;
    static constexpr QRgb boxColour = 0xFF1F1F1F;
    static constexpr QRgb placeholderColour = 0xFF2C2C2C;
    static constexpr QRgb veilColour = 0x99000000;

    struct Collaborators {
        std::shared_ptr<I18N> texts;
        // Fetches a network picture.
        std::shared_ptr<ImageLoaderX> loader;
        // Opens the help document.
        std::shared_ptr<const WebLinkOpener> web;
    };

    // `boxSize` and `pictureSize` in design units; without a box size the view fills what its
    // layout gives it.
    AILoadingUI(BaseAIBloc &bloc, Collaborators collaborators, std::optional<QSizeF> boxSize, QString picturePath,
                QSizeF pictureSize, QWidget *parent = nullptr);
    ~AILoadingUI() override;

    QString stateText() const;
    // The bar, its percentage, the cancel link and the banner, for the tests.
    ProgressPill *progressBar() const { return m_bar; }
    QWidget *cancelLink() const { return m_cancel; }
    QWidget *banner() const { return m_banner; }
    // Where the picture (or the placeholder) lies in the view.
    QRect pictureRect() const;
    // The blurred picture once it is made; null before, and for the empty path.
    const QImage &blurredPicture() const { return m_blurred; }
    // How many blurred pictures the program made, for the tests of the cache.
    static int blursMade();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void place();
    void loadBlurred();

    BaseAIBloc &m_bloc;
    Collaborators m_c;
    std::optional<QSize> m_box;
    QString m_path;
    QSize m_pictureSize;
    QImage m_blurred;
    QWidget *m_column;
    HexagonDotsView *m_dots;
    QLabel *m_state;
    ProgressPill *m_bar;
    QWidget *m_cancel;
    QLabel *m_cancelText;
    QWidget *m_banner;
    QLabel *m_fasterText;
    // Shared with the blur on its way, which may outlive the view.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
