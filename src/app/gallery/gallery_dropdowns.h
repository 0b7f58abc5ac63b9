#pragma once

#include "app/gallery/gallery_section.h"

class QWidget;

// The gallery's drop-downs: the dialog drop-down (hint, chosen, long list that scrolls, field near
// the bottom that opens above) and the settings panels' drop-down buttons.
QWidget *makeDropdownsGallerySection(const GalleryContext &context);
