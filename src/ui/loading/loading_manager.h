#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include <memory>

class DialogOverlay;
class UIX;

// Covers the window with a loading animation while a slow step (logging in, switching an engine or
// a model) runs. One show is ended by one hide and a show while showing is ignored: there is no
// nesting count and no time-out. The layer goes through UIX under its own tag, so hideLoading
// takes out the loading layer only, never a dialog the user opened over or under it.
class LoadingManager {
public:
    static constexpr const char *serviceName = "LoadingManager";
    static constexpr const char *loadingTag = "loadingLayer";

    explicit LoadingManager(std::shared_ptr<UIX> uix);

    // Read by others: the native back key does nothing while a loading layer shows. A layer that
    // something else closed (a dialog bar's close on top of it) no longer counts.
    bool showing() const;

    // With a `clickTip`, a tap anywhere on the layer shows it as a centred toast; without one a
    // tap does nothing. The layer cannot be dismissed by the user.
    void showLoading(const QString &clickTip = {});
    void hideLoading();

    // The loading layer while it shows; null otherwise.
    DialogOverlay *layer() const;

private:
    std::shared_ptr<UIX> m_uix;
    QPointer<DialogOverlay> m_layer;
};
