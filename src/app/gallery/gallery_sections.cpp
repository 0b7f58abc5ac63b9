#include "app/gallery/gallery_sections.h"

#include "app/gallery/gallery_dropdowns.h"
#include "app/gallery/gallery_loading.h"
#include "app/gallery/gallery_toolbars.h"

namespace {

// The sections that take their services from the window's registry rather than the context.
GallerySection fromRegistry(const char *title, QWidget *(*make)(QWidget *))
{
    return {QString::fromLatin1(title), [make](const GalleryContext &) { return make(nullptr); }};
}

} // namespace

QList<GallerySection> gallerySections()
{
    return {
        galleryButtons(),
        galleryCheckbox(),
        galleryDialogs(),
        fromRegistry("Drop-downs", &makeDropdownsGallerySection),
        fromRegistry("Title bars", &makeToolbarsGallerySection),
        fromRegistry("Loading and status", &makeLoadingGallerySection),
        galleryLists(),
    };
}
