#pragma once

#include "core/bloc.h"
#include "model/lang_lookup.h"
#include "panel/image_gen_item_state.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AIPanelManager;
class EventBus;
class IPanelDialogs;
class IPhotoshopGate;
class ISavePathChooser;
class IUsageLogSink;
class PSClient;

// The logic of one result tile: insert its picture into Photoshop, save a copy, delete it from
// the panel's results. The tile's own inserting flag keeps a second insert of the same picture
// out while one runs; other tiles insert independently.
class ImageGenItemBloc : public Bloc<ImageGenItemState> {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<AIPanelManager> holder;
        std::shared_ptr<PSClient> ps;
        std::shared_ptr<IPhotoshopGate> photoshop;
        std::shared_ptr<IPanelDialogs> dialogs;
        std::shared_ptr<IUsageLogSink> usage;
        std::shared_ptr<ISavePathChooser> savePaths;
        EventBus *bus = nullptr;
        LangLookup lang;
        // The number in a suggested file name; a random non-negative one unless a test fixes it.
        std::function<quint32()> randomNumber;
    };

    static inline const QString busyText = QStringLiteral("正在插入图层，请稍等");
    static constexpr int settleMs = 1000;

    ImageGenItemBloc(Collaborators collaborators, std::shared_ptr<ImageListItem> item);

    void refresh();
    bool isInserting() const { return m_inserting; }

private:
    QCoro::Task<> insertPS();
    QCoro::Task<> download();
    void remove(const std::shared_ptr<ImageListItem> &item);
    void usage(const QString &event, const QString &value);
    QString text(const char *key) const;

    Collaborators m_c;
    bool m_inserting = false;
};
