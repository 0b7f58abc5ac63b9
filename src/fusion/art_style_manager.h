#pragma once

#include "fusion/art_fusion_model.h"
#include "model/image_list_item.h"
#include "model/mix_style.h"
#include "model/result_history_store.h"
#include "net/base_response.h"
#include "net/mix_type.h"
#include "photoshop/i_art_style_categories.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The art fusion window's store: the fusion history "mix_history.json" (newest first), the style
// pictures of each category fetched so far, the categories, and the values the window's logic
// objects and its advanced dialog share (the history item shown, the browser tab, the model and
// the two strengths of the next request, whether the advanced dialog is open).
//
// The history is read from its file once, at its first use, and the list in memory is the truth
// from then on (ResultHistoryStore): reading it again on a redraw could only bring back an older
// list and lose the newest result.
//
// In the main window it holds only the categories of the login data, which its event service
// hands to the tool windows.
class ArtStyleManager : public ResultHistoryStore, public IArtStyleCategories {
public:
    static constexpr const char *serviceName = "ArtStyleManager";
    static constexpr int defaultDetail = 200;

    using StyleFetcher = std::function<QCoro::Task<BaseResponse<MixStyle>>(qint64 categoryId)>;

    struct Collaborators {
        // The history file; asked when the file is first needed (the user folder is known late in
        // a window's start-up).
        std::function<QString()> historyPath;
        // The first page of a style category from the backend.
        StyleFetcher fetchStyles;
        // The CDN base of the style pictures, ending with "/".
        std::function<QString()> cdnBase;
        // Usage events, sent through the main window.
        std::function<void(const QString &event, const QString &value)> usageLog;
    };
    static QString filePathIn(const QString &usrPath);

    explicit ArtStyleManager(Collaborators collaborators);

    // (The window channel that passes the usage events on is made with the store, which fills in
    // its categories: it is handed over through setUsageLog.)

    // The window's start: the history is read and items whose result picture is gone are dropped;
    // the file is rewritten only when one was.
    void checkData();

    // The style pictures of a category: from the cache, else from the backend (a success is
    // cached under the id; a failure gives an empty page and the next call asks again).
    QCoro::Task<MixStyle> getMixStyleList(qint64 categoryId);
    // The pictures of the first category, always asked of the backend; a success is cached and
    // its first picture posted as the window's initial style (SetInitPic). Empty without
    // categories or with an empty first category; nothing when the backend gave no list.
    QCoro::Task<std::optional<QList<PicItem>>> initPanelList(QList<MixType> categories);
    // The address of a style picture with this window's CDN base (ArtFusionUtils::FormateImgUrl).
    QString styleUrl(const PicItem &item) const;

    void replaceMixStyleList(const QList<MixType> &list) override;
    QList<MixType> mixStyleList() const override { return m_mixStyleList; }

    // Shared by the window's logic objects and its advanced dialog; live as long as the window.
    std::optional<ImageListItem> selectedItem;   // the history item shown; none: the generation
    QString selectedPid;                          // pid of the history item chosen in the browser
    int selectedTab = 0;                          // 0 style choice, 1 fusion record
    ArtFusionModel fusionModel = ArtFusionModel::Canny;
    std::optional<double> weight;                 // style strength of the next request
    int detail = defaultDetail;                   // detail strength (sent as 255 minus it)
    bool dialogOpen = false;                      // the advanced dialog shows

private:
    static QString cacheKey(qint64 categoryId) { return QString::number(categoryId); }

    Collaborators m_c;
    QHash<QString, MixStyle> m_styleCache;
    QList<MixType> m_mixStyleList;
};
