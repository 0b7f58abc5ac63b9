#pragma once

#include "core/data_operation.h"
#include "fusion/art_fusion_model.h"
#include "model/generate_history.h"
#include "model/image_list_item.h"
#include "model/mix_style.h"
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
// from then on: every change is written through at once. Only one art fusion window runs at a
// time, so no other process changes the file meanwhile; reading it again on a redraw could only
// bring back an older list (one whose save had not landed yet) and lose the newest result.
//
// In the main window it holds only the categories of the login data, which its event service
// hands to the tool windows.
class ArtStyleManager : public IDataOperation, public IArtStyleCategories {
public:
    static constexpr const char *serviceName = "ArtStyleManager";
    // An insert into a history this long first drops its oldest item.
    static constexpr int maxHistory = 50;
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
    using UsageLog = std::function<void(const QString &event, const QString &value)>;

    static QString filePathIn(const QString &usrPath);

    explicit ArtStyleManager(Collaborators collaborators);

    // The window channel that passes the usage events on is made with the store (it fills in the
    // categories), so it is handed over here.
    void setUsageLog(UsageLog usageLog) { m_c.usageLog = std::move(usageLog); }

    // The history, read from the file on the first call.
    const QList<ImageListItem> &getHistoryList();
    // The window's start: the history is read and items whose result picture is gone are dropped;
    // the file is rewritten only when one was.
    void checkData();
    // Puts `item` first (dropping the oldest of a full history) and saves. False when the file
    // could not be written; the item is in the list all the same.
    bool insertHistory(const ImageListItem &item);
    // Removes the first item with the pid of `item`, tells the usage log and saves. False when no
    // item has that pid (nothing is logged or written) or the file could not be written.
    bool deleteHistoryItem(const ImageListItem &item);

    // The style pictures of a category: from the cache, else from the backend (a success is
    // cached under the id; a failure gives an empty page and the next call asks again).
    QCoro::Task<MixStyle> getMixStyleList(qint64 categoryId);
    // The pictures of the first category, always asked of the backend; a success is cached and
    // its first picture posted as the window's initial style (SetInitPic). Empty without
    // categories, without an answer or with an empty first category.
    QCoro::Task<QList<PicItem>> initPanelList(QList<MixType> categories);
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

protected:
    void init() override;
    void parseJson(const Json &object) override;
    Json toJson() const override;

private:
    // False while the window knows no history file.
    bool useFile();
    static QString cacheKey(qint64 categoryId) { return QString::number(categoryId); }

    Collaborators m_c;
    GenerateHistory m_history;
    QHash<QString, MixStyle> m_styleCache;
    QList<MixType> m_mixStyleList;
};
