/*
 * Draws the crop and expand window from the logic's state and turns clicks and window events into
 * calls or events for the logic. Each state change runs render, which picks the editor or the
 * result view, puts the generation view over the editor and then decides on the guide. The order
 * matters, because the guide depends on whether the editor is visible. Window resizes pass through
 * editData's resizing flag, which is raised while the drag lasts and cleared at its end. With
 * startup tracing on, a render also schedules a record of where the controls lie.
 */
#include "expand/crop_image_view.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/lang_img_key.h"
#include "engine/ai_panel_manager.h"
#include "expand/crop_advance_dialog.h"
#include "expand/crop_guide_overlay.h"
#include "expand/crop_image_bloc.h"
#include "expand/crop_result_view.h"
#include "expand/edit_data.h"
#include "expand/extend_history_strip.h"
#include "expand/extend_image_manager.h"
#include "expand/extend_image_panel_page.h"
#include "expand/extend_prompt_box.h"
#include "expand/get_crop_frame_ui.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_fleet.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "platform/widget_trace.h"
#include "toolwin/ai_loading_ui.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/insert_btn.h"
#include "toolwin/win_widget_util.h"
#include "ui/loading/loading_page_wrapper.h"
#include "ui/pictures/packaged_picture.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

using DesignPixels::d;

// The work area: a box with a 1-wide border whose children the view places itself.
class WorkArea : public QWidget {
public:
    // The callback places the editor and the result view, so both must exist before the first
    // resize event arrives here.
    WorkArea(std::function<void()> resized, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_resized(std::move(resized))
    {
        setObjectName(QStringLiteral("cropWorkArea"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_resized();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QColor::fromRgba(0xFF484848));
        painter.setBrush(Qt::NoBrush);
        // A 1-wide pen draws one pixel beyond the rectangle's width and height. For a 100 by 50
        // widget the rectangle is 99 by 49, and its outline covers pixels 0 to 99 and 0 to 49.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    std::function<void()> m_resized;
};

} // namespace

CropImageView::CropImageView(CropImageBloc &bloc, std::shared_ptr<WindowController> controller, Services services,
                             QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_controller(std::move(controller))
    , m_s(std::move(services))
{
    setObjectName(QStringLiteral("cropImageView"));
    if (m_s.texts)
        m_lang = m_s.texts->currentLang();
    // Without this a child widget leaves its background to the parent, and the Window colour set
    // below would not be painted.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(GetCropFrameUI::groundColour));
    setPalette(colours);

    m_content = new QWidget;
    m_wrapper = new LoadingPageWrapper(m_content, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_wrapper);

    const QString title = m_s.texts ? m_s.texts->text(LangKey::expand_pic) : QString();
    m_toolbar = aiWindowToolbar(m_bloc, m_s.texts, m_controller, title);
    m_work = new WorkArea([this] { workAreaResized(); });
    const CropImageState &state = m_bloc.cropState();
    const QPixmap help = m_s.texts ? packagedPicture(m_s.texts->imgFile(LangImgKey::ic_tip2)) : QPixmap();
    m_editor = new GetCropFrameUI(state.editData, m_bloc, help, m_work);
    // The two strings are joined as they are, so outputFolder has to end with its separator.
    m_editor->setPicture(state.params.outputFolder + state.params.origin_file_name);
    CropResultView::Actions actions;
    actions.hoverChanged = [this] { m_bloc.add(ChangeResultLayerOnMouseStateEvent{}); };
    actions.insert = [this] {
        // The insert runs as a coroutine on the logic object. Capturing that object and not the
        // view keeps the task from depending on this widget.
        CropImageBloc *window = &m_bloc;
        ErrorGuard::spawn("insert", [window]() { return window->insertHistoryToPS(); });
    };
    actions.generateAgain = [this] { m_bloc.onDoTaskAgain(true); };
    actions.download = [this] {
        // The selection can be empty, and reading an empty optional is undefined. The event takes
        // its own copy of the item, so a later selection does not change what is downloaded.
        if (!m_bloc.cropState().selectedItem)
            return;
        DownloadPicEvent event;
        event.item = *m_bloc.cropState().selectedItem;
        m_bloc.add(event);
    };
    m_result = new CropResultView(m_s.texts, m_s.loader, std::move(actions), m_work);
    m_result->hide();

    ExtendImagePanelView::Services panel{m_s.texts, m_s.loader, m_s.tips};
    m_panel = new ExtendImagePanelPage(m_bloc, m_s.panel, panel);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(d(contentMargin), d(contentMargin), d(contentMargin), d(contentMargin));
    body->setSpacing(d(panelGap));
    body->addWidget(m_work, 1);
    body->addWidget(m_panel);
    column->addLayout(body, 1);

    // The guide is in no layout, so that it can lie over the other widgets; renderGuide has to
    // give it its geometry.
    m_guide = new CropGuideOverlay([this] { m_bloc.add(ClickUserGuidEvent{}); }, m_content);
    m_guide->hide();

    connect(&m_bloc, &BlocBase::stateChanged, this, &CropImageView::render);
    // The view's start: the window's calls come onto the bus, its events to this view, and the
    // main window masks its panel while this window is open.
    MultiWindowTools::installBusHandler();
    WindowFleet::addListener(this);
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    // The signal reports later changes only, so the state as it stands now is drawn by hand. All
    // the child widgets must have been made by this point.
    render();
}

CropImageView::~CropImageView()
{
    WindowFleet::removeListener(this);
}

void CropImageView::render()
{
    const CropImageState &state = m_bloc.cropState();
    // The logic refreshes once the language's tables are loaded.
    if (m_s.texts && m_s.texts->currentLang() != m_lang)
        retranslate();
    m_wrapper->setViewStat(state.viewStat);
    renderWorkArea();
    renderGuide();
    // The zero timer fires after the current event is handled, when pending layout has had a
    // chance to settle. The flag merges renders that come before it into one record.
    if (StartupTrace::enabled() && !m_recordPending) {
        m_recordPending = true;
        QTimer::singleShot(0, this, &CropImageView::recordLayout);
    }
}

void CropImageView::retranslate()
{
    m_lang = m_s.texts->currentLang();
    // The title bar is made again with the new title.
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    QWidget *bar = aiWindowToolbar(m_bloc, m_s.texts, m_controller, m_s.texts->text(LangKey::expand_pic));
    // The old bar leaves the layout before the new one goes in at index 0, which keeps the title
    // above the body. m_toolbar must point to the new bar before renderGuide reads its geometry.
    column->removeWidget(m_toolbar);
    m_toolbar->deleteLater();
    column->insertWidget(0, bar);
    m_toolbar = bar;
    // The guide, drawn next, lies below the new bar.
    column->activate();
    m_result->retranslate();
    m_panel->view()->retranslate();
}

void CropImageView::recordLayout()
{
    // Cleared before the early returns, so that a later render can schedule another try.
    m_recordPending = false;
    if (!isVisible())
        return;
    const QWidget *top = window();
    // The record says where to click. Written before the window is on the screen, it sends a
    // click to whatever lies there still (the main window, whose mask only brings this window
    // forward): the first click of a fresh window would seem lost.
    QWindow *shown = top->windowHandle();
    if (!shown)
        return;
    if (!shown->isExposed()) {
        // The flag keeps the filter from being installed again by further renders while the window
        // waits to be exposed. eventFilter then takes up the record.
        if (!m_recordOnExpose) {
            m_recordOnExpose = true;
            shown->installEventFilter(this);
        }
        return;
    }
    const CropImageState &state = m_bloc.cropState();
    auto at = [top](const QWidget *widget, QPointF point) {
        const QPoint p = widget->mapTo(top, point.toPoint());
        return Json::array({p.x(), p.y()});
    };
    // The editor's geometry, in its own units: where the frame lies against the picture.
    const auto rect = [](const QRectF &r) { return Json::array({r.x(), r.y(), r.width(), r.height()}); };
    ExtendImagePanelView *panel = m_panel->view();
    Json controls = Json::object();
    controls["generate"] = WidgetTrace::centreOf(panel->generateButton());
    controls["advanced"] = WidgetTrace::centreOf(panel->advancedButton());
    controls["insert"] = WidgetTrace::centreOf(panel->insertButton());
    controls["negativeTab"] = WidgetTrace::centreOf(panel->promptBox()->tab(true));
    controls["positiveTab"] = WidgetTrace::centreOf(panel->promptBox()->tab(false));
    controls["promptWords"] = WidgetTrace::centreOf(panel->promptBox()->promptWordsIcon());
    controls["field"] = WidgetTrace::centreOf(panel->promptBox()->field());
    // A control is entered only if it exists: without a tab bar both tab entries are missing, and
    // with a single title only the history one is.
    if (panel->tabBar()) {
        controls["settingsTab"] = at(panel->tabBar(), panel->tabBar()->tabRect(0).center());
        if (panel->tabBar()->titles().size() > 1)
            controls["historyTab"] = at(panel->tabBar(), panel->tabBar()->tabRect(1).center());
    }
    if (state.editData->cropRect)
        controls["rightHandle"] = at(m_editor, m_editor->hitBox({GetCropFrameUI::HitKind::frameHandle, AnchorType::right}).center());
    if (m_guide->isVisible())
        controls["guideButton"] = at(m_guide, QPointF(m_guide->buttonRect().center()));
    // The dialog is looked up at each record and may be absent. advancedShows covers both the null
    // and the hidden case, and it guards every use of the pointer below.
    const CropAdvanceDialog *advanced = top->findChild<CropAdvanceDialog *>();
    const bool advancedShows = advanced && advanced->isVisible();
    if (advancedShows) {
        controls["advancedClose"] = WidgetTrace::centreOf(advanced->closeIcon());
        controls["advancedSteps"] = WidgetTrace::centreOf(advanced->stepsInput());
    }
    StartupTrace::record("cropWindow",
                         Json{{"nativeWindow", qulonglong(top->winId())},
                              {"inited", state.viewStat == ViewStat::INITED},
                              {"guide", m_bloc.userGuide()},
                              {"generating", m_bloc.holder().isStateGenerating()},
                              {"selectedTab", state.selectedTab},
                              {"result", m_result->isVisible()},
                              {"history", m_bloc.store().getHistoryList().size()},
                              {"advanced", advancedShows},
                              {"advancedSteps", advancedShows ? advanced->stepsInput()->text().toStdString() : std::string()},
                              {"frame", state.editData->cropRect ? rect(*state.editData->cropRect) : Json()},
                              {"picture", rect(state.editData->imgRect)},
                              {"controls", controls}});
}

// Waits for the window's first real exposure, then removes itself and schedules the postponed
// record. An Expose event is also sent when a window becomes hidden, hence the isExposed check.
// The event is passed on and not consumed.
bool CropImageView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && m_recordOnExpose && watched == window()->windowHandle()
        && window()->windowHandle()->isExposed()) {
        m_recordOnExpose = false;
        watched->removeEventFilter(this);
        if (!m_recordPending) {
            m_recordPending = true;
            QTimer::singleShot(0, this, &CropImageView::recordLayout);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CropImageView::renderWorkArea()
{
    const CropImageState &state = m_bloc.cropState();
    // Both conditions are needed: an item selected while tab 0 is open still leaves the editor
    // showing, and so does tab 1 without an item.
    const bool result = state.selectedTab != 0 && state.selectedItem.has_value();
    if (result) {
        const bool latest = state.resItem && state.resItem->pid == state.selectedItem->pid;
        m_result->show(*state.selectedItem, state.resultLayerHover == 1, latest);
    }
    m_result->setVisible(result);
    m_editor->setVisible(!result);

    // The generation's view over the editor, with the extended canvas once it is written.
    const bool generating = m_bloc.holder().isStateGenerating();
    // The path may be set before the file is written. Until the file exists it counts as empty,
    // and a later render picks it up.
    const QString picture = !state.previewPath.isEmpty() && QFileInfo::exists(state.previewPath) ? state.previewPath : QString();
    // The editor lets go of the overlay before it is scheduled for deletion, so it does not keep a
    // pointer to a deleted widget.
    if (!generating && m_loading) {
        m_editor->setOverlay(nullptr);
        m_loading->deleteLater();
        m_loading = nullptr;
    }
    // The view is kept across renders and made again only when its picture changes. A generation
    // may start with an empty picture; once the extended file exists, the paths differ and a
    // second view replaces the first.
    if (generating && (!m_loading || picture != m_loadingPicture)) {
        // Stays invalid when there is no picture or no frame. Otherwise it is the frame's size
        // divided by sd(1): were that 1.5, a frame of 600 by 300 would give 400 by 200.
        QSizeF size;
        if (!picture.isEmpty() && state.editData->cropRect)
            size = state.editData->cropRect->size() / sd(1);
        AILoadingUI::Collaborators with{m_s.texts, m_s.loader, m_s.launchWeb};
        auto *view = new AILoadingUI(m_bloc, with, std::nullopt, picture, size);
        view->setObjectName(QStringLiteral("generateContainer"));
        if (m_loading)
            m_loading->deleteLater();
        m_loading = view;
        m_loadingPicture = picture;
        m_editor->setOverlay(view);
    }
    // The editor is not visible before the window is shown or while a result covers its place, and
    // its layout is then left alone.
    if (m_editor->isVisible())
        m_editor->relayout();
    m_editor->update();
}

void CropImageView::renderGuide()
{
    const CropImageState &state = m_bloc.cropState();
    const int step = m_bloc.userGuide();
    // The guide points at the frame, so it needs a finished start, a step it can show, an existing
    // cropRect and a visible editor. If one of these is lost, the next render hides it.
    const bool shows = state.viewStat == ViewStat::INITED && CropGuideOverlay::showsStep(step)
        && state.editData->cropRect.has_value() && m_editor->isVisible();
    if (!shows) {
        m_guide->hide();
        return;
    }
    // The geometry spans all of the content, title bar included; the covered area starts below the
    // bar. QRect's bottom is the last row inside, so a bar 40 high at the top has bottom 39, and
    // the cover starts at 40.
    m_guide->setGeometry(m_content->rect());
    const QPoint editorAt = m_editor->mapTo(m_content, QPoint(0, 0));
    // Everything below the title bar: the window can still be moved and closed during the guide.
    const QRect covered = m_content->rect().adjusted(0, m_toolbar->geometry().bottom() + 1, 0, 0);
    auto text = [this](LangKey key) { return m_s.texts ? m_s.texts->text(key) : QString(); };
    // Step 0 has its own texts; any other step that showsStep accepts is drawn as step 2.
    if (step == 0)
        m_guide->showStep(0, *state.editData, editorAt, covered, text(LangKey::extend_guide_1_1),
                          text(LangKey::extend_guide_2_1));
    else
        m_guide->showStep(2, *state.editData, editorAt, covered, text(LangKey::extend_guide_1_2),
                          text(LangKey::extend_guide_2_2));
    m_guide->show();
    m_guide->raise();
}

// Keeps one pixel free on each side, or the children would paint over the border. A work area of
// 800 by 600 gives them 798 by 598 at (1, 1).
void CropImageView::placeWorkArea()
{
    const QRect inside = m_work->rect().adjusted(1, 1, -1, -1);
    m_editor->setGeometry(inside);
    m_result->setGeometry(inside);
}

void CropImageView::workAreaResized()
{
    // Qt lays the window's content out before the window system's resize reaches this view, so
    // the resize is noticed here: a frameless window's editor keeps its layout, and the user's
    // frame, until the resize ends (onWindowResized).
    const QSize windowSize = window()->size();
    // The first layout does not count as a resize, because m_windowSize is still invalid then. A
    // work area that changes inside an unchanged window, such as when the panel grows, does not
    // raise the flag either.
    if (m_bloc.cropState().isDragResizeEnabled && m_windowSize.isValid() && windowSize != m_windowSize
        && m_bloc.cropState().editData->cropRect)
        m_bloc.cropState().editData->resizing = 1;
    // Stored after the comparison, which needs the size from the previous call.
    m_windowSize = windowSize;
    placeWorkArea();
}

// No layout resizes the guide, so its geometry and the editor's position are worked out again
// here. A hidden guide is left to the next render.
void CropImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_guide->isHidden())
        renderGuide();
}

void CropImageView::onWindowResize()
{
    if (m_bloc.cropState().isDragResizeEnabled)
        m_bloc.cropState().editData->resizing = 1;
}

// Ends what onWindowResize or workAreaResized began. The flag goes down before the refresh, so
// that whatever the refresh draws already sees the resize as over. Without drag resizing neither
// of them raises it, and there is nothing to undo.
void CropImageView::onWindowResized()
{
    if (!m_bloc.cropState().isDragResizeEnabled)
        return;
    m_bloc.cropState().editData->resizing = 0;
    m_bloc.refresh();
    sendEvent(WindowResizedEvent{});
}

void CropImageView::onWindowMoved()
{
    m_bloc.refresh();
}

void CropImageView::onWindowFocus()
{
    sendEvent(RefreshEngineListEvent{false, {}});
    MultiWindowTools::sendEventToMain(QStringLiteral("multi_window_onfocus"));
}

#include "moc_crop_image_view.cpp"
