#pragma once

#include <QColor>

// The hot key settings window's colours. Lengths are design units through sd().
namespace HotkeyLook {

inline const QColor page = QColor::fromRgba(0xFF424242);
inline const QColor row = page;
inline const QColor rowHovered = QColor::fromRgba(0xFF4D4D4D);
inline const QColor rowSelected = QColor::fromRgba(0x26FFFFFF);
inline const QColor divider = QColor::fromRgba(0xFF4F4F4F);
inline const QColor listFrame = QColor::fromRgba(0xFF5A5A5A);
inline const QColor keyFill = QColor::fromRgba(0xFF262626);
inline const QColor accentStart = QColor::fromRgba(0xFF04F1F4);
inline const QColor accentEnd = QColor::fromRgba(0xFF5A87FE);
inline const QColor conflict = QColor::fromRgba(0xFFFF4D4F);
// A combination another program holds: a warning, not an error of the user's set.
inline const QColor taken = QColor::fromRgba(0xFFFFB020);
inline const QColor dimText = QColor::fromRgba(0xFF8C8C8C);
inline const QColor link = QColor::fromRgba(0xFF6CC3FF);
inline const QColor cancelFill = QColor::fromRgba(0xFF5C5C5C);
inline const QColor cancelBorder = QColor::fromRgba(0xFF7A7A7A);
inline const QColor inactiveFill = QColor::fromRgba(0xFFD0D0D0);
inline const QColor inactiveText = QColor::fromRgba(0xFF8A8A8A);

int px(double designUnits);

} // namespace HotkeyLook
