#pragma once

#include "app/gallery/gallery_section.h"

class QWidget;

// The gallery's loading and status views: the connection indicator in its three states, the
// loading animation, the floating ball's picture, and the picture loader's placeholder, picture
// and error views.
QWidget *makeLoadingGallerySection(const GalleryContext &context);
