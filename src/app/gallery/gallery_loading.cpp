/*
 * Builds the section for status and loading views as captioned rows in one column. The indicator
 * and animation rows are always added, while the floating ball's picture needs the language object
 * and the picture row needs both that object and a registered loader. Whatever is absent is left
 * out, so the section can be built before all services exist. Each row is a horizontal layout
 * ending in a stretch, which keeps its views together at the left.
 */
#include "app/gallery/gallery_loading.h"

#include "app/gallery/gallery_section_parts.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/ai_conn_state_view.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/window/floating_ball_wrapper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

using namespace GallerySectionParts;

QWidget *makeLoadingGallerySection(const GalleryContext &context)
{
    QVBoxLayout *column = nullptr;
    QWidget *box = section(QStringLiteral("Loading and status"), nullptr, &column);
    // A reference into `context`, good for the length of this call; the pointer it refers to may
    // be null and is tested before each dereference here.
    const std::shared_ptr<I18N> &language = context.texts;

    caption(column, QStringLiteral("AIConnStateView: connected, disconnected, connecting"));
    auto *states = new QHBoxLayout;
    states->setSpacing(qRound(sd(28)));
    for (AIConnState state : {AIConnState::connected, AIConnState::disconnected, AIConnState::connecting})
        states->addWidget(new AIConnStateView(state, language));
    // The layout has no parent until addLayout below hands it to the column.
    states->addStretch();
    column->addLayout(states);

    caption(column, QStringLiteral("Loading layer animation (0xFF39B0FA, 30) and the floating ball (70 x 70)"));
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    row->addWidget(new HexagonDotsView(QColor::fromRgba(0xFF39B0FA), sd(30)));
    auto *ball = new QLabel;
    if (language)
        ball->setPixmap(packagedPicture(language->imgFile(LangImgKey::floating),
                                        QSize(FloatingBallWrapper::ballSize, FloatingBallWrapper::ballSize)));
    // Set whether or not a picture was loaded, so the row keeps its shape when there are no texts.
    ball->setFixedSize(FloatingBallWrapper::ballSize, FloatingBallWrapper::ballSize);
    row->addWidget(ball);
    row->addStretch();
    column->addLayout(row);

    ServiceRegistry &registry = ServiceRegistry::instance();
    // The registry is asked first, so the loader is fetched only when one is registered. Otherwise
    // the row is left out together with its caption.
    if (registry.has<ImageLoaderX>() && language) {
        caption(column, QStringLiteral("ImageLoaderX: no address (placeholder), a file, an unreachable address"));
        const auto loader = registry.of<ImageLoaderX>();
        const QString placeholder = language->img(LangImgKey::style_placeholder);
        auto *pictures = new QHBoxLayout;
        pictures->setSpacing(12);
        const QString file = language->imgFile(LangImgKey::bg_poster);
        // Same order as the caption. The last address points at this machine's own port 9, so the
        // error view can be shown without relying on an outside server.
        for (const QString &address : {QString(), file, QStringLiteral("http://127.0.0.1:9/none.png")}) {
            PictureView *view = loader->loadImage(address, placeholder);
            // One fixed size for the three views, whatever picture each ends up showing.
            view->setFixedSize(qRound(sd(120)), qRound(sd(120)));
            view->setStyleSheet(QStringLiteral("background: #414141;"));
            pictures->addWidget(view);
        }
        pictures->addStretch();
        column->addLayout(pictures);
    }
    column->addStretch();
    return box;
}
