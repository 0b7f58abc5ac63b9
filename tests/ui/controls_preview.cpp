// The drop-downs, title bars and loading views on a real display, for looking at them by hand:
//   ui_controls_preview dropdowns|toolbars|loading [en] [open] [layer]
// One gallery section in a window of the dialog colour. "en" shows English texts (simplified
// Chinese otherwise); "open" opens the long drop-down's list and the drop-down button's menu (or,
// on the title bars, the tool window's cancel-generation question); "layer" covers the window with
// the loading layer.
#include "app/gallery/gallery_dropdowns.h"
#include "app/gallery/gallery_loading.h"
#include "app/gallery/gallery_toolbars.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "platform/font_families.h"
#include "ui/custom_dropdown.h"
#include "ui/dropdown_btn.h"
#include "ui/image_loader_x.h"
#include "ui/loading_manager.h"
#include "ui/tool_bar.h"
#include "ui/uix.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    // Holds the settings and the picture cache for this run. Declared first, it is destroyed last,
    // after the objects that use its path.
    QTemporaryDir home;
    // Set ahead of all other setup, so that whatever looks up the data directory finds the
    // temporary one.
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    const QStringList arguments = app.arguments();
    // A first word that names no section falls through to the drop-downs below. The options are
    // searched in the whole list, so "en" alone shows the drop-downs in English.
    const QString which = arguments.value(1, QStringLiteral("dropdowns"));
    Constants::setLogConsoleForTests(true);

    // Runs before the registry is asked for an SP, which I18N takes in its constructor.
    SP::init();
    auto &registry = ServiceRegistry::instance();
    registry.registerService<SP>([] { return std::make_shared<SP>(); });
    auto texts = std::make_shared<I18N>(registry.of<SP>());
    texts->initCurrentLang();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Pixvane controls"));
    window.resize(560, 860);
    window.setAutoFillBackground(true);
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(0xFF303030));
    window.setPalette(colours);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(12, 12, 12, 12);
    auto uix = std::make_shared<UIX>([&window] { return &window; }, texts);
    LoadingManager loading(uix);

    // The body holds main's locals by reference. They stay alive while it waits, because main does
    // not return before app.exec() does.
    ErrorGuard::spawn("controls preview", [&]() -> QCoro::Task<> {
        // The texts are loaded, and the language chosen, before a section is built, so the widgets
        // start out with their final wording.
        co_await texts->LoadLangCfg();
        if (arguments.contains(QStringLiteral("en")))
            co_await texts->reloadLang(QStringLiteral("en_US"));
        // Registration comes before the sections are made, so the services are in place while the
        // widgets are constructed.
        registry.registerInstance(texts);
        registry.registerInstance(uix);
        registry.registerService<ImageLoaderX>([&home, texts] {
            return std::make_shared<ImageLoaderX>(home.path() + QStringLiteral("/cache"),
                                                  [texts](const QString &asset) { return texts->assetFile(asset); });
        });
        if (which == QLatin1String("toolbars"))
            layout->addWidget(makeToolbarsGallerySection(&window));
        else if (which == QLatin1String("loading"))
            layout->addWidget(makeLoadingGallerySection(&window));
        else
            layout->addWidget(makeDropdownsGallerySection(&window));
        window.show();
        if (arguments.contains(QStringLiteral("layer")))
            loading.showLoading(QStringLiteral("切换模型中，请耐心等待"));
        if (!arguments.contains(QStringLiteral("open")))
            co_return;
        // The delay lets the event loop show and lay out the window first. With the window as
        // context, the call is dropped if the window is destroyed sooner.
        QTimer::singleShot(300, &window, [&] {
            // findChild returns null when the chosen section lacks the widget, so each step acts
            // only where it applies.
            if (auto *field = window.findChild<CustomDropdown *>(QStringLiteral("galleryBottomDropdown")))
                field->showOverlay();
            if (auto *button = window.findChild<DropdownBtn *>(QStringLiteral("gallerySamplerButton")))
                button->openMenu();
            if (which == QLatin1String("toolbars"))
                ErrorGuard::spawn("preview question", [uix, texts]() -> QCoro::Task<> {
                    co_await ToolBar::askCancelGeneration(uix, texts);
                });
        });
    });
    return app.exec();
}
