#pragma once

#include <QString>

#include <functional>
#include <memory>

class I18N;
class TipDialogWidgets;
class UIX;
class WebLinkOpener;
class QWidget;

// What a gallery section builds its page from: the window's language and dialog services.
struct GalleryContext {
    std::shared_ptr<I18N> texts;
    std::shared_ptr<UIX> uix;
    std::shared_ptr<TipDialogWidgets> dialogs;
    std::shared_ptr<const WebLinkOpener> web;
};

// One entry of the gallery's list: a title and the function that builds its page. The page is
// built again whenever the language changes, so it reads its texts when built.
struct GallerySection {
    QString title;
    std::function<QWidget *(const GalleryContext &)> build;
};
