#pragma once

#include <QString>
#include <QUrl>

#include <memory>

class QLabel;
class QWidget;
class WebLinkOpener;
struct TextStyle;

// The labels and help links the engine windows and the expand window's advanced dialog draw alike.
namespace KitLabels {

// A label in one of the program's text styles, its text plain.
QLabel *label(const QString &text, const TextStyle &style, QWidget *parent = nullptr);
// The help document at one of its sections (the build's address, PIXVANE_HELP_URL in tests).
QUrl helpSection(const QString &section);
// An underlined link text that opens `url` through the window's `web` opener when tapped.
QWidget *helpLink(const QString &text, const QUrl &url, std::shared_ptr<const WebLinkOpener> web,
                  QWidget *parent = nullptr);

} // namespace KitLabels
