#pragma once

#include <QString>

#include <memory>

class I18N;
class QWidget;
class QVBoxLayout;

// What the gallery sections of the drop-downs, title bars and loading views share: the window's
// language texts when it has them, and a captioned block.
namespace GallerySectionParts {

// The window's I18N; null where the window has none (a key then shows its own name).
std::shared_ptr<I18N> texts();
// A section: its title at the top and a column below it, on the dialog colour.
QWidget *section(const QString &title, QWidget *parent, QVBoxLayout **column);
// A caption line above a sample.
void caption(QVBoxLayout *column, const QString &text);

} // namespace GallerySectionParts
