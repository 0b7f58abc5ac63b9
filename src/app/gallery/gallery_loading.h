#pragma once

class QWidget;

// The gallery's loading and status views: the connection indicator in its three states, the
// loading animation, the floating ball's picture, and the picture loader's placeholder, picture
// and error views.
QWidget *makeLoadingGallerySection(QWidget *parent);
