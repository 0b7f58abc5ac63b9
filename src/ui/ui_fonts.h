#pragma once

#include <QFont>

// The program's text styles: one family, three weights, sizes in design units (sd()).
namespace UiFonts {

QFont regular(double designSize);
QFont medium(double designSize);

} // namespace UiFonts
