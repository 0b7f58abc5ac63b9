// ArtMergeView: the art fusion window's screen.
#include "fusion/art_merge_view.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/lang_key.h"
#include "engine/ai_panel_manager.h"
#include "fusion/advance_dialog.h"
#include "fusion/art_fusion_utils.h"
#include "fusion/art_merge_bloc.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "fusion/fusion_picture.h"
#include "fusion/hover_tap_box.h"
#include "fusion/merge_panel.h"
#include "fusion/panel_listview.h"
#include "platform/startup_trace.h"
#include "platform/widget_trace.h"
#include "toolwin/ai_loading_ui.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/win_widget_util.h"
#include "ui/controls/icon_tap.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/web_link_opener.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using FusionLook::px;

namespace {

const QColor windowColour = QColor::fromRgba(0xFF1E1E1E);

// The colour goes into the label's own palette as WindowText, the role a QLabel draws its text
// with, so the window's white does not replace it.
QLabel *mergeTextLabel(const QString &text, double size, QColor colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(FusionLook::font(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The picture is drawn once, for the pixel ratio at this moment, and the label is fixed at the
// design size scaled by px().
QLabel *mergeIconLabel(const I18N &texts, LangImgKey key, QSizeF designSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The label's own ratio: without a parent yet it is the application's, which a window's
    // process shares with its one window.
    label->setPixmap(FusionLook::picture(texts, key, designSize, label->devicePixelRatioF()));
    label->setFixedSize(px(designSize.width()), px(designSize.height()));
    return label;
}

} // namespace

// m_lang is read through m_parts, so m_parts has to be declared before m_lang in the class:
// members are initialised in declaration order, whatever the order of this list.
ArtMergeView::ArtMergeView(ArtMergeBloc &bloc, Parts parts, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_parts(std::move(parts))
    , m_lang(m_parts.texts->currentLang())
{
    setObjectName(QStringLiteral("artMergeView"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, windowColour);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = aiWindowToolbar(m_bloc, m_parts.texts, m_parts.controller, m_parts.texts->text(LangKey::art_merge));
    column->addWidget(m_toolbar);

    // The order of the two pages matters: index 0 is the loading screen and index 1 the content,
    // and render() and loadingScreenShown() use these numbers directly.
    m_screens = new QStackedWidget(this);
    auto *loading = new QWidget(m_screens);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new HexagonDotsView(FusionLook::accentEnd, px(48), loading), 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    m_screens->addWidget(loading);

    auto *content = new QWidget(m_screens);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto *work = new QWidget(content);
    auto *workRow = new QHBoxLayout(work);
    workRow->setContentsMargins(px(16), px(16), px(16), px(16));
    workRow->setSpacing(px(16));
    // The stretch factors 5 and 13 divide the width left after margins and spacing: 900 pixels
    // become 250 for the two source panels and 650 for the result, unless a minimum size gets in
    // the way.
    workRow->addWidget(leftColumn(), 5);
    workRow->addWidget(resultColumn(), 13);
    contentColumn->addWidget(work, 1);
    m_browser = new MoreStylePanel(m_bloc, m_parts.browser, m_bloc.state().routeSettings, content);
    contentColumn->addWidget(m_browser);
    m_screens->addWidget(content);
    column->addWidget(m_screens, 1);

    // A change in the window's logic redraws the screen, while a change in the browser's logic
    // only asks for a new trace record. The render() call below draws the initial state, for which
    // no signal comes, and it needs all the widgets made above.
    connect(&m_bloc, &BlocBase::stateChanged, this, &ArtMergeView::render);
    connect(&m_browser->bloc(), &BlocBase::stateChanged, this, &ArtMergeView::scheduleRecord);
    render();
}

ArtMergeView::~ArtMergeView() = default;

// Empty when no style picture is set. render() shows this address, and renderResult() also
// compares it to decide whether the loading view still fits the current style.
QString ArtMergeView::styleUrl() const
{
    const std::shared_ptr<PicItem> &item = m_bloc.artState().styleItem;
    if (!item || item->img.isEmpty())
        return {};
    return m_bloc.styles()->styleUrl(*item);
}

QWidget *ArtMergeView::leftColumn()
{
    const I18N &texts = *m_parts.texts;
    auto *holder = new QWidget(this);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(16));

    auto *exportPanel = new MergePanel(texts.text(LangKey::origin_pic), holder);
    m_exportPanel = exportPanel;
    m_export = new FusionPicture(FusionPicture::Fit::contain, ImageLoaderX::Share::alone, m_parts.images, exportPanel);
    // The picture is in no layout, so this callback is what gives it its geometry. It reads
    // m_export when it is called, not when it is set.
    exportPanel->place = [this](const QRect &inner) { m_export->setGeometry(inner); };
    exportPanel->titleFollows(m_export);
    column->addWidget(exportPanel, 1);

    auto *stylePanel = new MergePanel(texts.text(LangKey::fusion_style), holder);
    m_stylePanel = stylePanel;
    m_styleArea = new HoverTapBox(stylePanel);
    m_styleArea->setObjectName(QStringLiteral("styleArea"));
    m_style = new FusionPicture(FusionPicture::Fit::contain, ImageLoaderX::Share::alone, m_parts.images, m_styleArea);
    // Enter and leave send the same toggle, so the flag is 1 inside and 0 outside only while the
    // two come in pairs.
    m_styleArea->entered = [this] { m_bloc.add(ChangeOnMouseStateEvent{}); };
    m_styleArea->left = [this] { m_bloc.add(ChangeOnMouseStateEvent{}); };
    m_styleVeil = new QWidget(m_styleArea);
    // The veil covers the whole style area when shown, so it has to let mouse events through to
    // the box beneath it.
    m_styleVeil->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_styleVeil->setAutoFillBackground(true);
    QPalette veil = m_styleVeil->palette();
    veil.setColor(QPalette::Window, QColor(0, 0, 0, 128));
    m_styleVeil->setPalette(veil);
    auto *choose = new HoverTapBox(m_styleArea);
    choose->setObjectName(QStringLiteral("chooseFusionStyle"));
    choose->setFixedSize(px(162), px(44));
    choose->setCursor(Qt::PointingHandCursor);
    choose->paint = [this, choose](QPainter &painter) {
        // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the outline
        // inside the widget. At 162 by 44 the area is 161 by 43, and the radius of 21.5 makes the
        // ends full half circles.
        const QRectF area = QRectF(choose->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.drawRoundedRect(area, area.height() / 2, area.height() / 2);
        painter.setFont(FusionLook::font(15));
        painter.drawText(area, Qt::AlignCenter, m_parts.texts->text(LangKey::choose_fusion_style));
    };
    // The style browser opens its style sheet.
    choose->tapped = [] { sendEvent(MoreStyleDialog{}); };
    m_chooseStyle = choose;
    stylePanel->place = [this](const QRect &inner) {
        // The square is limited by the tightest of three lengths: with px(styleSide) at 240 and an
        // inner area of 300 by 180, the side is 180. The picture, veil and button are children of
        // the style area, so their positions are counted from its corner and not from the panel's.
        const int side = std::min({px(styleSide), inner.width(), inner.height()});
        const QRect square(inner.center() - QPoint(side / 2, side / 2), QSize(side, side));
        m_styleArea->setGeometry(square);
        m_style->setGeometry(m_styleArea->rect());
        m_styleVeil->setGeometry(m_styleArea->rect());
        m_chooseStyle->move((side - m_chooseStyle->width()) / 2, (side - m_chooseStyle->height()) / 2);
    };
    stylePanel->titleFollows(m_style);
    column->addWidget(stylePanel, 1);

    // The plus badge between the two panels.
    auto *plus = mergeIconLabel(texts, LangImgKey::icon_add_circle, QSizeF(36, 36), holder);
    plus->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge is left out of the column, because it has to lie over the gap between the panels.
    // In a holder of 400 by 616 a badge of 36 goes to (182, 290), and raise() puts it above both
    // panels.
    auto placePlus = [holder, plus] {
        plus->move((holder->width() - plus->width()) / 2, (holder->height() - plus->height()) / 2);
        plus->raise();
    };
    // Watches the holder's resizes without a widget subclass. The holder already has its new size
    // when the resize event arrives, so follow() can read width() and height(). Returning false
    // lets the holder handle the event as usual.
    struct PlusFollower : QObject {
        std::function<void()> follow;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                follow();
            return false;
        }
    };
    auto *follower = new PlusFollower;
    // The holder owns the follower, so the raw pointers inside placePlus are not kept beyond the
    // holder's life.
    follower->setParent(holder);
    follower->follow = placePlus;
    holder->installEventFilter(follower);
    return holder;
}

QWidget *ArtMergeView::resultColumn()
{
    const I18N &texts = *m_parts.texts;
    m_resultArea = new MergePanel(texts.text(LangKey::fusion_result), this);
    m_resultArea->setObjectName(QStringLiteral("resultArea"));
    // The pages are added in the order normal, empty, loading, result. The enum in renderResult()
    // and the names in resultShown() rely on these indexes 0 to 3, so a page added or moved here
    // must be changed there too.
    m_resultViews = new QStackedWidget(m_resultArea);

    auto *normal = new QWidget(m_resultViews);
    auto *normalColumn = new QVBoxLayout(normal);
    normalColumn->addStretch(1);
    normalColumn->addWidget(mergeIconLabel(texts, LangImgKey::art_fusion, QSizeF(160, 160), normal), 0, Qt::AlignHCenter);
    normalColumn->addSpacing(px(12));
    m_generateHint = mergeTextLabel(texts.text(LangKey::click_to_generate), 16, Qt::white, normal);
    normalColumn->addWidget(m_generateHint, 0, Qt::AlignHCenter);
    m_startHint = mergeTextLabel(texts.text(LangKey::start_your_fusion), 13, MergePanel::greyText, normal);
    normalColumn->addWidget(m_startHint, 0, Qt::AlignHCenter);
    normalColumn->addStretch(1);
    m_resultViews->addWidget(normal);
    m_resultViews->addWidget(new QWidget(m_resultViews));

    // Stays empty until renderResult() puts a loading view into its layout, which stretches that
    // view over the whole page.
    m_loadingHolder = new QWidget(m_resultViews);
    new QVBoxLayout(m_loadingHolder);
    m_loadingHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_resultViews->addWidget(m_loadingHolder);

    m_resultHolder = new QWidget(m_resultViews);
    m_result = new FusionPicture(FusionPicture::Fit::cover, ImageLoaderX::Share::alone, m_parts.images, m_resultHolder);
    m_insertLayer = new HoverTapBox(m_resultHolder);
    m_insertLayer->setObjectName(QStringLiteral("insertLayer"));
    m_insertLayer->entered = [this] { m_bloc.add(ChangeMergeResultLayerOnMouseStateEvent{}); };
    m_insertLayer->left = [this] { m_bloc.add(ChangeMergeResultLayerOnMouseStateEvent{}); };
    m_insertLayer->paint = [this](QPainter &painter) {
        const ArtMergeState &state = m_bloc.artState();
        // The veil shows only while the pointer is over the result and no comparison is on. The
        // tap below and the button's visibility in renderResult() test the same two flags, so a
        // tap inserts only when the button is offered.
        if (state.resultLayerHover != 1 || state.compareState != 0)
            return;
        const QRectF area = QRectF(m_insertLayer->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillRect(area, QColor(0, 0, 0, 110));
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
        painter.drawRect(area);
    };
    auto *insert = new QWidget(m_insertLayer);
    insert->setObjectName(QStringLiteral("insertPsButton"));
    // The button only draws the icon and text. Mouse events pass through it to m_insertLayer,
    // which makes the whole picture the tap target.
    insert->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *insertColumn = new QVBoxLayout(insert);
    insertColumn->setSpacing(px(6));
    insertColumn->addWidget(mergeIconLabel(texts, LangImgKey::ic_insert, QSizeF(40, 40), insert), 0, Qt::AlignHCenter);
    m_insertText = mergeTextLabel(texts.text(LangKey::insert_ps), 15, Qt::white, insert);
    insertColumn->addWidget(m_insertText, 0, Qt::AlignHCenter);
    // No layout holds the button inside the layer, so it gets its size here and its position from
    // placeResultLayer().
    insert->adjustSize();
    m_insertButton = insert;
    m_insertLayer->tapped = [this] {
        const ArtMergeState &state = m_bloc.artState();
        if (state.resultLayerHover != 1 || state.compareState != 0)
            return;
        // A record chosen from the history takes precedence over the window's own last generation.
        // The parameters are copied now, so the insert works on what was shown at the tap even if
        // the selection changes while it runs.
        const std::optional<ImageListItem> &chosen = m_bloc.styles()->selectedItem;
        const Params params = chosen ? chosen->params : state.params;
        // The coroutine holds the logic by raw pointer, so it tests the lifeline before it touches
        // that pointer.
        ErrorGuard::spawn("art fusion insert", [bloc = &m_bloc, alive = m_bloc.lifeline(), params]() -> QCoro::Task<> {
            if (!alive)
                co_return;
            auto inserting = bloc->onDoInsertPsEvents(params);
            co_await inserting;
        });
    };
    m_resultViews->addWidget(m_resultHolder);

    // The tip icon opens the help document's art fusion section.
    auto *tip = new IconTap(
        [this] {
            // Without an opener or a valid help address the tap does nothing.
            if (m_parts.web && m_parts.help.isValid())
                m_parts.web->open(m_parts.help);
        },
        mergeIconLabel(texts, LangImgKey::ic_tip2, QSizeF(20, 20), nullptr), m_resultArea);
    tip->setObjectName(QStringLiteral("fusionHelp"));

    m_actions = new QWidget(m_resultArea);
    auto *actionRow = new QHBoxLayout(m_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(px(12));
    m_download = new IconTap(
        [this] {
            // The result is looked up at the moment of the tap, so the save takes whichever
            // picture is shown then and sends nothing when there is none. The empty braces in the
            // event initialise its base class, and the item follows.
            if (const std::optional<ImageListItem> shown = m_bloc.shownResult())
                m_bloc.add(DownloadFusionPicEvent{{}, *shown});
        },
        mergeIconLabel(texts, LangImgKey::icon_download, QSizeF(36, 36), nullptr), m_actions);
    m_download->setObjectName(QStringLiteral("downloadResult"));
    m_compare = new HoverTapBox(m_actions);
    m_compare->setObjectName(QStringLiteral("compareResult"));
    m_compare->setFixedSize(px(36), px(36));
    m_compareIcon = mergeIconLabel(texts, LangImgKey::icon_compare_grey, QSizeF(36, 36), m_compare);
    m_compareIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The comparison lasts while the pointer rests on the icon.
    m_compare->entered = [this] { m_bloc.add(ChangeCompareStateEvent{}); };
    m_compare->left = [this] { m_bloc.add(ChangeCompareStateEvent{}); };
    actionRow->addWidget(m_download);
    actionRow->addWidget(m_compare);
    m_actions->adjustSize();

    // The inner rectangle is ignored on purpose of the layout: the result pages fill the whole
    // panel, and the tip and action icons are raised over them. In a panel of 800 by 600 at scale
    // 1, an action row of 84 by 36 goes to (700, 548). The pages get their size first, since the
    // lines after that read the holder's rectangle.
    m_resultArea->place = [this, tip](const QRect &) {
        const QRect whole = m_resultArea->rect();
        m_resultViews->setGeometry(whole);
        m_result->setGeometry(m_resultHolder->rect());
        tip->adjustSize();
        tip->move(whole.width() - px(14) - tip->width(), px(10));
        tip->raise();
        m_actions->move(whole.width() - px(16) - m_actions->width(), whole.height() - px(16) - m_actions->height());
        m_actions->raise();
        placeResultLayer();
    };
    connect(m_result, &FusionPicture::pictureChanged, this, [this] { placeResultLayer(); });
    return m_resultArea;
}

// Fits the picture and the insert layer to the result page and centres the button by its current
// size, so a change of the button's text needs adjustSize() before this call. It runs after a
// resize, a new picture, a change of language and each render of a result.
void ArtMergeView::placeResultLayer()
{
    m_result->setGeometry(m_resultHolder->rect());
    // The picture covers the whole area, so the veil does too: a veil fitted to the picture's
    // proportions left strips of it undimmed.
    const QRect layer = m_resultHolder->rect();
    m_insertLayer->setGeometry(layer);
    m_insertButton->move((layer.width() - m_insertButton->width()) / 2, (layer.height() - m_insertButton->height()) / 2);
}

QWidget *ArtMergeView::styleArea() const
{
    return m_styleArea;
}

QWidget *ArtMergeView::resultArea() const
{
    return m_resultArea;
}

QWidget *ArtMergeView::compareIcon() const
{
    return m_compare;
}

QWidget *ArtMergeView::insertLayer() const
{
    return m_insertLayer;
}

// The names stand in the order in which resultColumn() adds the pages, because the current index
// selects the name.
QString ArtMergeView::resultShown() const
{
    static const char *names[] = {"normal", "empty", "loading", "result"};
    return QString::fromLatin1(names[m_resultViews->currentIndex()]);
}

bool ArtMergeView::loadingScreenShown() const
{
    return m_screens->currentIndex() == 0;
}

// Sets the widgets from the current state alone, without knowing what changed, so it can run again
// at any time. The language is checked first because the steps after it read localised pictures.
void ArtMergeView::render()
{
    const ArtMergeState &state = m_bloc.artState();
    // The logic refreshes once the language's tables are loaded.
    if (m_parts.texts->currentLang() != m_lang)
        retranslate();
    m_screens->setCurrentIndex(state.viewStat == ViewStat::LOADING ? 0 : 1);
    // Without an export the localised poster stands in for the picture; the state's own path stays
    // empty.
    m_export->setPath(state.img.isEmpty() ? m_parts.texts->imgFile(LangImgKey::bg_poster) : state.img);
    m_style->setPath(styleUrl());
    const bool choosing = state.styleHover == 1;
    m_styleVeil->setVisible(choosing);
    m_chooseStyle->setVisible(choosing);
    // The order of the two raises matters: the veil goes above the picture and then the button
    // above the veil, which would otherwise dim it and cover it.
    if (choosing) {
        m_styleVeil->raise();
        m_chooseStyle->raise();
    }
    renderResult();
    // m_reported limits this to one record for the view's life, written at the first render that
    // finds the state initialised.
    if (state.viewStat == ViewStat::INITED && !m_reported) {
        m_reported = true;
        StartupTrace::record("page", Json{{"kind", "ART_MERGE"}, {"img", state.img.toStdString()}});
    }
    scheduleRecord();
}

void ArtMergeView::retranslate()
{
    const I18N &texts = *m_parts.texts;
    // Stored first, so the next render() finds the languages equal and does not translate again.
    m_lang = texts.currentLang();
    // The title bar is made again with the new title.
    auto *column = static_cast<QVBoxLayout *>(layout());
    QWidget *bar = aiWindowToolbar(m_bloc, m_parts.texts, m_parts.controller, texts.text(LangKey::art_merge));
    column->removeWidget(m_toolbar);
    // Deleting later keeps the old bar alive until control is back in the event loop, so a handler
    // of the bar that is still running can finish.
    m_toolbar->deleteLater();
    // Index 0 puts the new bar back above the stacked screens.
    column->insertWidget(0, bar);
    m_toolbar = bar;
    m_exportPanel->setTitle(texts.text(LangKey::origin_pic));
    m_stylePanel->setTitle(texts.text(LangKey::fusion_style));
    m_resultArea->setTitle(texts.text(LangKey::fusion_result));
    m_generateHint->setText(texts.text(LangKey::click_to_generate));
    m_startHint->setText(texts.text(LangKey::start_your_fusion));
    m_insertText->setText(texts.text(LangKey::insert_ps));
    // A translated text changes the button's width, so it is measured again and then centred
    // again: in a layer 800 wide, growing from 80 to 120 moves its left edge from 360 to 340.
    m_insertButton->adjustSize();
    placeResultLayer();
    // The choose-style button paints its text as it shows.
    m_chooseStyle->update();
    m_browser->retranslate();
}

void ArtMergeView::scheduleRecord()
{
    // One record per turn of the event loop, however many states changed in it.
    if (StartupTrace::enabled() && !m_recordPending) {
        m_recordPending = true;
        // With this view as the context object, the call is dropped if the view is destroyed
        // before the timer fires.
        QTimer::singleShot(0, this, &ArtMergeView::recordLayout);
    }
}

void ArtMergeView::recordLayout()
{
    // Cleared before the visibility test; otherwise one call on a hidden view would leave the flag
    // set and block the records after it.
    m_recordPending = false;
    if (!isVisible())
        return;
    const ArtMergeState &state = m_bloc.artState();
    const MoreStyleState &browser = m_browser->bloc().state();
    Json controls = Json::object();
    controls["generate"] = WidgetTrace::centreOf(m_browser->generateButton());
    controls["advanced"] = WidgetTrace::centreOf(m_browser->advancedButton());
    controls["resultLayer"] = WidgetTrace::centreOf(m_insertLayer);
    controls["compare"] = WidgetTrace::centreOf(m_compare);
    controls["download"] = WidgetTrace::centreOf(m_download);
    // Looked up by name each time, since retranslate() replaces the toolbar and a stored pointer
    // would go stale.
    controls["close"] = WidgetTrace::centreOf(m_toolbar->findChild<QWidget *>(QStringLiteral("closeIcon")));
    controls["exportPicture"] = WidgetTrace::centreOf(m_export);
    controls["customStyle"] = WidgetTrace::centreOf(m_browser->styleStrip()->customTile());
    controls["moreStyles"] = WidgetTrace::centreOf(m_browser->styleStrip()->moreTile());
    const AIWinTapBar *tabs = m_browser->tabBar();
    // The loop does nothing without a tab bar. Tab 0 is written as "styleTab" and a later one as
    // "recordTab", with its centre converted from the bar's coordinates to the window's.
    for (int tab = 0; tabs && tab < tabs->titles().size(); ++tab) {
        const QPoint centre = tabs->mapTo(window(), tabs->tabRect(tab).center().toPoint());
        controls[tab == 0 ? "styleTab" : "recordTab"] = Json::array({centre.x(), centre.y()});
    }
    const QList<QWidget *> records = m_browser->historyTiles();
    // value(0) gives a null pointer for an empty history, where indexing would read past the end
    // of the list.
    controls["record0"] = WidgetTrace::centreOf(records.value(0));
    Json fields = Json::object();
    // The dialog is searched for from the top-level window, as this view keeps no pointer to it.
    // While it is absent or hidden, its controls are left out and "advancedDialog" is an empty
    // object.
    if (const AdvanceDialog *advanced = window()->findChild<AdvanceDialog *>(); advanced && advanced->isVisible()) {
        controls["styleField"] = WidgetTrace::centreOf(advanced->styleField());
        controls["styleUp"] = WidgetTrace::centreOf(advanced->upIcon(false));
        fields["styleText"] = advanced->styleField()->text().toStdString();
    }
    const std::optional<ImageListItem> shown = m_bloc.shownResult();
    const std::optional<double> weight = m_bloc.styles()->weight;
    // Missing values keep their keys: without a result "shownPid" is an empty string, and without
    // a weight "weight" is null, which keeps it apart from a weight of 0.
    StartupTrace::record("artMergeWindow",
                         Json{{"nativeWindow", qulonglong(window()->winId())},
                              {"inited", state.viewStat == ViewStat::INITED},
                              {"browserInited", browser.viewStat == ViewStat::INITED},
                              {"styles", browser.styleList.size()},
                              {"style", browser.selectedStyleUrl.toStdString()},
                              {"customStyle", browser.customStylePath.toStdString()},
                              {"styleShown", styleUrl().toStdString()},
                              {"sheet", browser.sheetOpen},
                              {"pixelRatio", devicePixelRatioF()},
                              {"generating", m_bloc.holder().isStateGenerating()},
                              {"connected", state.connState == AIConnState::connected},
                              {"disconnected", state.connState == AIConnState::disconnected},
                              {"result", resultShown().toStdString()},
                              {"shownPid", shown ? shown->pid.toStdString() : std::string()},
                              {"resultHovered", state.resultLayerHover == 1},
                              {"history", m_bloc.styles() ? m_bloc.styles()->getHistoryList().size() : 0},
                              {"tab", browser.selectedTab},
                              {"weight", weight ? Json(*weight) : Json()},
                              {"advancedDialog", fields},
                              {"folder", state.params.outputFolder.toStdString()},
                              {"controls", controls}});
}

// Chooses the result page and its picture. A chosen history record wins over the generation's
// state, so it stays on show even while a generation runs; without one, the state of the
// generation decides.
void ArtMergeView::renderResult()
{
    const ArtMergeState &state = m_bloc.artState();
    const ArtStyleManager &styles = *m_bloc.styles();
    const EnumAIState generation = m_bloc.holder().genState;
    // These values are page indexes of m_resultViews and go straight into setCurrentIndex() below.
    enum { normal, empty, loading, result };
    int shown = normal;
    QString picture;
    if (styles.selectedItem) {
        // A record of the fusion history.
        const ImageListItem &item = *styles.selectedItem;
        // Folder and file name are joined without a separator, so outputFolder has to end with
        // one: "out/" and "a.png" give "out/a.png". During a comparison the record's own original
        // is shown, not the window's current export.
        picture = item.params.outputFolder + (state.compareState == 1 ? item.params.origin_file_name : item.params.ai_file_name);
        shown = result;
    } else {
        // There is no default branch: a state not listed here keeps the initial value, the normal
        // page.
        switch (generation) {
        case EnumAIState::Normal:
            shown = normal;
            break;
        case EnumAIState::GetImage:
            shown = empty;
            break;
        case EnumAIState::Generating:
        case EnumAIState::Uploading:
        case EnumAIState::Sorting:
            shown = loading;
            break;
        case EnumAIState::PushImage:
            // The state can say the picture has arrived while resItem is still unset; the empty
            // page is shown then, because there is no result to draw.
            if (!state.resItem) {
                shown = empty;
                break;
            }
            shown = result;
            picture = state.compareState == 1 ? state.img : state.params.outputFolder + state.params.ai_file_name;
            break;
        }
    }
    if (shown == loading) {
        const QString style = styleUrl();
        // render() runs on many state changes during a generation, so the loading view is kept as
        // long as the style is the same. Making it anew each time would start it over; only a
        // different style address replaces it.
        if (!m_loading || m_loadingFor != style) {
            delete m_loading;
            AILoadingUI::Collaborators with{m_parts.texts, m_parts.images, m_parts.web};
            // The view fills the result area; the style picture keeps its size inside it.
            m_loading = new AILoadingUI(m_bloc, with, std::nullopt, style, QSizeF(loadingSide, loadingSide),
                                        m_loadingHolder);
            m_loadingHolder->layout()->addWidget(m_loading);
            m_loadingFor = style;
        }
    } else if (m_loading) {
        // Leaving the loading page removes the view and forgets its style, so the next generation
        // starts with a fresh one even for the same style.
        delete m_loading;
        m_loading = nullptr;
        m_loadingFor.clear();
    }
    m_resultViews->setCurrentIndex(shown);
    m_resultArea->setTitleOverPicture(shown == result);
    if (shown == result) {
        // The path is set only for the result page, so on the other pages the widget keeps its
        // last picture out of sight.
        m_result->setPath(picture);
        placeResultLayer();
        m_insertButton->setVisible(state.resultLayerHover == 1 && state.compareState == 0);
        // The layer's paint function reads the hover and compare flags itself, so it needs a
        // repaint when they may have changed.
        m_insertLayer->update();
    }
    // The icons follow shownResult(), the same answer the download uses, and not the page index,
    // so they are offered only when there is a result to act on.
    m_actions->setVisible(m_bloc.shownResult().has_value());
    m_compareIcon->setPixmap(FusionLook::picture(*m_parts.texts,
                                                 state.compareState == 1 ? LangImgKey::icon_compare_light
                                                                         : LangImgKey::icon_compare_grey,
                                                 QSizeF(36, 36), devicePixelRatioF()));
}

#include "moc_art_merge_view.cpp"
