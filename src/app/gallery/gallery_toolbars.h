#pragma once

class QWidget;

// The gallery's title bars: the main window's (with and without the fold button), a tool
// window's and an in-window dialog's.
QWidget *makeToolbarsGallerySection(QWidget *parent);
