#include "app/gallery/gallery_sections.h"

QList<GallerySection> gallerySections()
{
    return {
        galleryButtons(),
        galleryCheckbox(),
        galleryDialogs(),
        galleryLists(),
    };
}
