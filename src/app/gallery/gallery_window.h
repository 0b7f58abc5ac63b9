#pragma once

#include "app/gallery/gallery_section.h"
#include "core/lang.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QListWidget;
class QScrollArea;

// A developer window that shows every shared control and dialog in its states, in the language
// chosen at its top (Chinese or English), one section of the list at a time. It is opened in place
// of the main window by the developer-window setting "GALLERY".
class GalleryWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *debugWindowName = "GALLERY";

    GalleryWindow(std::shared_ptr<I18N> texts, QList<GallerySection> sections, QWidget *parent = nullptr);
    ~GalleryWindow() override;

    // Opens the gallery when the developer-window setting names it: the window's preferences,
    // display scale and language are read first, as a window's start-up would. PIXVANE_GALLERY_LANG
    // (a language code) and PIXVANE_GALLERY_SECTION (a list index) choose where it opens.
    static QCoro::Task<GalleryWindow *> open();

    void showSection(int index);
    QCoro::Task<> switchLanguage(Lang lang);

private:
    void rebuild();

    GalleryContext m_context;
    QList<GallerySection> m_sections;
    QListWidget *m_list;
    QScrollArea *m_area;
};
