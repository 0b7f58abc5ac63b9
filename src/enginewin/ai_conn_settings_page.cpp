/*
 * Puts the connection dialog together from the logic object, the view that owns it and the overlay
 * that shows the view. The closer needs the overlay, so it is set after showDialog, and the init
 * event follows last.
 */
#include "enginewin/ai_conn_settings_page.h"

#include "enginewin/ai_conn_settings_view.h"
#include "ui/uix.h"

#include <QPointer>

DialogOverlay *AiConnSettingsPage::open(std::shared_ptr<AIEngineItemEntity> entity, bool isNew,
                                        AiConnSettingsBloc::Collaborators collaborators)
{
    const std::shared_ptr<UIX> uix = collaborators.uix;
    auto texts = collaborators.texts;
    auto dialogs = collaborators.dialogs;
    auto web = collaborators.web;
    auto bloc = std::make_unique<AiConnSettingsBloc>(std::move(entity), isNew, std::move(collaborators));
    AiConnSettingsBloc *logic = bloc.get();
    auto *view = new AiConnSettingsView(std::move(bloc), texts, uix, dialogs, std::move(web));
    DialogOverlay *overlay = uix->showDialog(view, /*clickDismiss=*/false);
    if (!overlay)
        return nullptr;
    // The guarded pointer becomes null when the overlay is destroyed, so a late close does
    // nothing.
    logic->setCloser([guard = QPointer<DialogOverlay>(overlay)] {
        if (guard)
            guard->dismiss();
    });
    logic->add(AiConnSettingsInitEvent{});
    return overlay;
}
