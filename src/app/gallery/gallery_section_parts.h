#pragma once

#include <QString>


class QWidget;
class QVBoxLayout;

// What the gallery sections of the drop-downs, title bars and loading views share: a captioned block.
namespace GallerySectionParts {

// A section: its title at the top and a column below it, on the dialog colour.
QWidget *section(const QString &title, QWidget *parent, QVBoxLayout **column);
// A caption line above a sample.
void caption(QVBoxLayout *column, const QString &text);

} // namespace GallerySectionParts
