/*
 * Fixes the order of the gallery's pages, and with it the index that showSection() and
 * PIXVANE_GALLERY_SECTION use: 0 opens the buttons, 3 the drop-downs. Inserting an entry shifts
 * the later indexes.
 */
#include "app/gallery/gallery_sections.h"

#include "app/gallery/gallery_dropdowns.h"
#include "app/gallery/gallery_loading.h"
#include "app/gallery/gallery_toolbars.h"

QList<GallerySection> gallerySections()
{
    return {
        galleryButtons(),
        galleryCheckbox(),
        galleryDialogs(),
        {QStringLiteral("Drop-downs"), &makeDropdownsGallerySection},
        {QStringLiteral("Title bars"), &makeToolbarsGallerySection},
        {QStringLiteral("Loading and status"), &makeLoadingGallerySection},
        galleryLists(),
        galleryPsDialogs(),
        galleryUpgradeDialog(),
        galleryReorderable(),
    };
}
