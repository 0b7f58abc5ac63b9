#pragma once

#include "core/lang_img_key.h"

#include <QColor>
#include <QPixmap>
#include <QSizeF>

#include <functional>

class I18N;
class QLabel;
class QLineEdit;
class QWidget;

// The account screens' shared look: colours, fonts, pictures and the small controls the login,
// invitation and settings screens are drawn with. Lengths are design units through sd().
namespace AccountLook {

inline const QColor fieldFill = QColor::fromRgba(0xFFF2F3F5);
inline const QColor fieldText = QColor::fromRgba(0xFF1E1F24);
inline const QColor hintText = QColor::fromRgba(0xFF9A9CA3);
inline const QColor labelText = QColor::fromRgba(0xFFD9D9D9);
inline const QColor errorText = QColor::fromRgba(0xFFE03E4E);
inline const QColor accent = QColor::fromRgba(0xFF04F1F4);
inline const QColor testLink = QColor::fromRgba(0xFF7CC8FF);
inline const QColor page = QColor::fromRgba(0xFF303030);
inline const QColor row = QColor::fromRgba(0xFF3A3A3A);
inline const QColor divider = QColor::fromRgba(0xFF484848);
inline const QColor dimText = QColor::fromRgba(0xFFA7A7A7);

int px(double designUnits);
// The picture of a key at a size in design units.
QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize);
QLabel *label(const QString &text, double designSize, QColor colour = Qt::white, QWidget *parent = nullptr);
// Underlined text that runs `action` when tapped (through the window's tap guard).
QWidget *link(const QString &text, double designSize, QColor colour, std::function<void()> action);
// A one-line field without a frame or a fill of its own, for a FieldBox to hold: dark text, grey
// hint, at most `maxLength` characters (none when 0). `field`, when given, is dressed so instead
// of a new QLineEdit.
QLineEdit *lineEdit(const QString &hint, double designSize, int maxLength, QLineEdit *field = nullptr);
// The dots a hidden password shows in place of its characters.
void showAsDots(QLineEdit *field, bool dots);

} // namespace AccountLook
