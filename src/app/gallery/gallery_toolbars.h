#pragma once

#include "app/gallery/gallery_section.h"

class QWidget;

// The gallery's title bars: the main window's (with and without the fold button), a tool
// window's and an in-window dialog's.
QWidget *makeToolbarsGallerySection(const GalleryContext &context);
