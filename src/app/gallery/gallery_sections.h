#pragma once

#include "app/gallery/gallery_section.h"

#include <QList>

// Each section lives in a file of its own (gallery_<name>.cpp); add a line below and one in
// gallery_sections.cpp for a new one.
GallerySection galleryButtons();
GallerySection galleryCheckbox();
GallerySection galleryDialogs();
GallerySection galleryLists();
GallerySection galleryPsDialogs();
GallerySection galleryUpgradeDialog();
GallerySection galleryReorderable();

// Every section, in the order the gallery lists them.
QList<GallerySection> gallerySections();
