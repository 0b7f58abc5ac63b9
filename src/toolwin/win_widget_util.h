#pragma once

#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/lang_key.h"

class AIWinTapBar;
class BaseAIBloc;
class GenerateButton;
class I18N;
class QWidget;
class WindowController;

// The controls the AI tool windows share, beside the classes AILoadingUI, RenderImage, InsertBtn
// and Arrow. Each is made once and follows its logic object's states in place.

// The generate button of a tool window, following the window's generation state: the highlighted
// gradient while nothing runs, grey while the request is prepared, filled with the progress and
// turning while the engine works. A tap goes to the logic object (BaseAIBloc::onGenerateTap).
GenerateButton *generateAIButton(BaseAIBloc &bloc, std::shared_ptr<I18N> texts, QWidget *parent = nullptr);

// A row of tabs, 41 high: text tabs with a filler after them, or, with `iconPaths` (the
// [unselected, selected] icon files of each tab), icon tabs with their text.
AIWinTapBar *getAIWinTapBar(int selected, const QList<LangKey> &titles, std::function<void(int)> onTap,
                            std::shared_ptr<I18N> texts,
                            std::optional<QList<std::pair<QString, QString>>> iconPaths = std::nullopt,
                            bool isTransparent = false);

// The tabs' texts in the current language; without `texts`, the keys.
QStringList aiWinTapTitles(const QList<LangKey> &titles, const std::shared_ptr<I18N> &texts);

// A grey button with fully rounded ends, a lighter border and white text, `size` and `margin` in
// design units.
QWidget *getWinMainBtn(const QString &text, QSizeF size, QMarginsF margin, std::function<void()> onTap);
// Gives a button of getWinMainBtn another text (a language change).
void setWinMainBtnText(QWidget *button, const QString &text);

// The title bar of a tool window that generates: its close icon asks the cancel question while a
// generation runs, and a confirmation cancels it (its task deleted on its server) before the
// window closes.
QWidget *aiWindowToolbar(BaseAIBloc &bloc, std::shared_ptr<I18N> texts, std::shared_ptr<WindowController> controller,
                         const QString &title);
