/*
 * Turns a load state into the widget that shows it: a loading box, the caller's grid, or a page
 * with a picture, a text and, in some cases, a button. The pages are put together from small
 * helpers that fetch texts and picture files through the shared m_texts and scale sizes with sd().
 * Widgets are made anew on each call and without a parent, so the caller has to take them over.
 */
#include "ui/lists/super_list_view_wrapper.h"

#include "core/asset_x.h"
#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/lists/empty_state_widget.h"
#include "ui/loading/loading_box.h"
#include "ui/pictures/packaged_picture.h"

#include <QGuiApplication>
#include <QLabel>

namespace {

// Bare file names; imageFile() resolves them to the files to load.
const QString errorPicture = QStringLiteral("loading_error.png");
const QString timeoutPicture = QStringLiteral("loading_timeout.png");
const QString emptyPicture = QStringLiteral("loading_empty.png");
const QString buttonPicture = QStringLiteral("loading_error_btn_bg.png");

} // namespace

SuperListViewWrapper::SuperListViewWrapper(std::shared_ptr<I18N> texts)
    : m_texts(std::move(texts))
{
}

// The grid factory runs only for COMPLETED, so no cells are built for the other states. Each
// callback is moved in at most one branch: onFailRetry serves both ERROR and TIMEOUT, onEmptyRetry
// only the empty page.
QWidget *SuperListViewWrapper::builder(SuperListState state, const std::function<QWidget *()> &grid,
                                       std::function<void()> onEmptyRetry, std::function<void()> onFailRetry,
                                       const LoadingStyle &style) const
{
    switch (state) {
    case SuperListState::LOADING:
        return new LoadingBox(style.background(), QColor::fromRgba(loadingDotsColor), qRound(sd(loadingDotsUnits)));
    case SuperListState::COMPLETED:
        return grid();
    case SuperListState::EMPTY_DATA:
        return emptyPage(style.scene, std::move(onEmptyRetry));
    case SuperListState::ERROR:
        return new EmptyStateWidget(assetPicture(imageFile(errorPicture), 159, 190), m_texts->text(LangKey::now_error),
                                    button(LangKey::retry_load, std::move(onFailRetry)));
    case SuperListState::TIMEOUT:
        return new EmptyStateWidget(assetPicture(imageFile(timeoutPicture), 193, 148),
                                    m_texts->text(LangKey::load_timeout),
                                    button(LangKey::retry_load, std::move(onFailRetry)));
    }
    // Reached only for a value outside the enumerators, as every case above returns.
    return nullptr;
}

QWidget *SuperListViewWrapper::emptyPage(ListViewScene scene, std::function<void()> onEmptyRetry) const
{
    // A lambda, so that the label is made only in the scenes that use it; built up front, it would
    // be left without an owner in the DEFAULT scene.
    const auto icon = [this] { return assetPicture(m_texts->imgFile(LangImgKey::ic_empty), 44, 44); };
    switch (scene) {
    case ListViewScene::DEFAULT:
        return new EmptyStateWidget(assetPicture(imageFile(emptyPicture), 158, 144),
                                    m_texts->text(LangKey::content_empty),
                                    button(LangKey::refresh, std::move(onEmptyRetry)));
    // This scene and the two below pass no button, so onEmptyRetry is dropped unused there.
    case ListViewScene::CONN_LIST:
        return new EmptyStateWidget(icon(), m_texts->text(LangKey::empty_engine_list), std::nullopt);
    case ListViewScene::PHOTOSHOP_LIST:
        return new EmptyStateWidget(icon(), m_texts->text(LangKey::empty_photoshop_list), std::nullopt);
    // The text is a fixed UTF-8 constant here, not looked up by a LangKey like the others.
    case ListViewScene::MORE_STYLE:
        return new EmptyStateWidget(icon(), QString::fromUtf8(moreStyleEmptyText), std::nullopt);
    }
    return nullptr;
}

QString SuperListViewWrapper::imageFile(const QString &name) const
{
    return m_texts->assetFile(AssetX::imagePath(name));
}

EmptyStateWidget::Button SuperListViewWrapper::button(LangKey label, std::function<void()> onTap) const
{
    return {m_texts->text(label), packagedPicture(imageFile(buttonPicture)), std::move(onTap)};
}

QWidget *SuperListViewWrapper::assetPicture(const QString &file, double widthUnits, double heightUnits) const
{
    auto *label = new QLabel;
    // Rounded once and used for both label and picture, so the two match; a scaled width of 238.5
    // becomes 239 pixels.
    const QSize size(qRound(sd(widthUnits)), qRound(sd(heightUnits)));
    // The fixed size keeps the picture's space in the page whatever the pixmap turns out to be.
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(packagedPicture(file, size));
    return label;
}
