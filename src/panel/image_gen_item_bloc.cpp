/*
 * Runs the three actions of a result tile as event handlers over one item shared with the panel's
 * result list. Insert and download are coroutines that suspend for Photoshop, a dialog or a worker
 * thread, and they test a lifeline after each wait before they touch members again. File reading,
 * cutting and writing are done by the free functions here, which use nothing of the tile and so
 * can run on other threads. Insert and delete end by posting an event on the bus, which makes the
 * panel's logic refresh.
 */
#include "panel/image_gen_item_bloc.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "engine/ai_panel_manager.h"
#include "panel/panel_ports.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_code.h"
#include "picture/picture_region.h"
#include "winkit/save_path_chooser.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// The bytes a saved copy holds: the result file as it is, or for a repaint only the selection's
// part as PNG. Runs on a worker thread: a result reaches 8192 px a side.
struct CopyBytes {
    enum class Outcome { ready, unreadable, undecodable } outcome = Outcome::ready;
    QByteArray bytes;
};

CopyBytes readCopy(const QString &source, bool cutSelection, const QList<double> &position, const QList<double> &size)
{
    CopyBytes copy;
    if (!cutSelection) {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            copy.outcome = CopyBytes::Outcome::unreadable;
            return copy;
        }
        copy.bytes = file.readAll();
        return copy;
    }
    const QSize full = PictureRegion::sizeOf(source);
    // A repaint's cut needs both corners; without them the picture cannot be cut and is not saved.
    if (!full.isValid() || position.size() < 2 || size.size() < 2) {
        copy.outcome = CopyBytes::Outcome::undecodable;
        return copy;
    }
    // The start is held inside the picture and the extent is then cut to what is left: in a
    // picture 1000 px wide, a start of 900 with a width of 300 gives a width of 100. Fractions are
    // dropped, so 10.9 becomes 10.
    const int x = std::clamp(static_cast<int>(position[0]), 0, full.width() - 1);
    const int y = std::clamp(static_cast<int>(position[1]), 0, full.height() - 1);
    const int width = std::min(static_cast<int>(size[0]), full.width() - x);
    const int height = std::min(static_cast<int>(size[1]), full.height() - y);
    // Only the cut is decoded, with the depth and colour profile the result has.
    const QImage picture = PictureRegion::stored(source, QRect(x, y, std::max(width, 1), std::max(height, 1)));
    if (picture.isNull()) {
        copy.outcome = CopyBytes::Outcome::undecodable;
        return copy;
    }
    QBuffer buffer(&copy.bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return copy;
}

// Replaces the chosen file as a whole, or leaves it as it was.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file that commit() renames over the target. Each return
    // before commit() drops that file and leaves the target untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

// Writes the cut-out, or else a copy of the source file, to `target`.
bool saveCopy(const QString &source, const std::shared_ptr<const CopyBytes> &cut, const QString &target)
{
    // A cut was prepared before the dialog opened. Any other result is read only now, so a large
    // file is not held in memory while the user picks a path.
    if (cut)
        return writeFile(target, cut->bytes);
    const CopyBytes copy = readCopy(source, false, {}, {});
    return copy.outcome == CopyBytes::Outcome::ready && writeFile(target, copy.bytes);
}

} // namespace

ImageGenItemBloc::ImageGenItemBloc(Collaborators collaborators, std::shared_ptr<ImageListItem> item)
    : Bloc<ImageGenItemState>(std::make_unique<ImageGenItemState>())
    , m_c(std::move(collaborators))
{
    current().item = std::move(item);
    on<ImageGenItemInitEvent>([this](const ImageGenItemInitEvent &) {
        current().viewStat = ViewStat::INITED;
        refresh();
    });
    // refresh() only adds this event; the state is published here.
    on<ImageGenItemRefreshEvent>([this](const ImageGenItemRefreshEvent &) { emitClone(); });
    on<InsertPSEvent>([this](const InsertPSEvent &) { return insertPS(); });
    on<ImageGenItemDownloadEvent>([this](const ImageGenItemDownloadEvent &) { return download(); });
    on<ImageGenItemDeleteEvent>([this](const ImageGenItemDeleteEvent &event) { remove(event.item); });
}

void ImageGenItemBloc::refresh()
{
    add(ImageGenItemRefreshEvent{});
}

// The tile may be destroyed during any of the waits below, so the lifeline is tested after each
// one before a member is used. The holder and the Photoshop client are copied into local shared
// pointers, which keep them alive while a call on them is suspended.
QCoro::Task<> ImageGenItemBloc::insertPS()
{
    const Lifeline alive = lifeline();
    const std::shared_ptr<AIPanelManager> holder = m_c.holder;
    if (!co_await holder->checkPSIsStarted()) {
        if (alive && m_c.photoshop)
            co_await m_c.photoshop->showNotAnsweringDialog();
        co_return;
    }
    if (!alive)
        co_return;
    // The flag is tested after the Photoshop check and set with no wait in between. Of two clicks
    // that both waited in that check, the first to resume sends the command and the other gets the
    // busy toast.
    if (m_inserting) {
        m_c.dialogs->toast(busyText);
        co_return;
    }
    m_inserting = true;
    usage(QStringLiteral("insert"), QStringLiteral("click"));
    PSCmdEntity command;
    command.cmd = EnumPSCmd::pushImage;
    command.params = state().item->params;
    const std::shared_ptr<PSClient> ps = m_c.ps;
    const PSClient::Outcome outcome = co_await ps->doCommand(command);
    if (!alive)
        co_return;
    // The flag stays set during this pause, so a click within settleMs after the answer is still
    // refused as busy.
    co_await TimerService::instance().sleep(settleMs);
    if (!alive)
        co_return;
    const std::optional<PSCmdResponseEntity> &response = outcome.response;
    // No response at all counts as a failure, just like a code other than 1.
    if (!response || response->code != 1) {
        m_c.dialogs->toast(PSCode::getMsg(response, m_c.lang, holder->aiParams.operateKey));
        usage(QStringLiteral("insert"),
              QStringLiteral("fail code-%1 msg-%2")
                  .arg(response ? QString::number(response->code) : QStringLiteral("null"),
                       response ? response->msg : QStringLiteral("null")));
    } else {
        usage(QStringLiteral("insert"), QStringLiteral("success"));
    }
    // Posted after a failure too, so the panel refreshes either way.
    if (m_c.bus)
        m_c.bus->post(InsertIntoPSEvent{});
    m_inserting = false;
}

QCoro::Task<> ImageGenItemBloc::download()
{
    const Lifeline alive = lifeline();
    // A copy, so that the source path and the selection stay those of the click even if the shared
    // item changes during the waits.
    const ImageListItem item = *state().item;
    const QString source = item.aiImg();
    const bool cutSelection = item.params.type == AIOperateKey::repaint;
    // The random number runs from 0 to 2147483647. With 42 and a source ending in ".png" the
    // suggested name is "pixvane_42.png".
    const quint32 number = m_c.randomNumber ? m_c.randomNumber() : QRandomGenerator::global()->bounded(1u << 31);
    const QString suffix = QFileInfo(source).suffix();
    const QString suggested = QStringLiteral("pixvane_") + QString::number(number)
                              + (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);

    // A repaint is cut before the dialog opens: one that cannot be cut is not offered for saving.
    std::shared_ptr<const CopyBytes> cut;
    if (cutSelection) {
        // Position and size are passed by value to the worker thread, which therefore never reads
        // the tile or its item.
        const CopyBytes ready = co_await QtConcurrent::run(readCopy, source, true, item.psConfig.pos_ui,
                                                           item.psConfig.pos_ui_size);
        if (!alive || ready.outcome != CopyBytes::Outcome::ready)
            co_return;
        cut = std::make_shared<const CopyBytes>(ready);
    }
    const std::shared_ptr<ISavePathChooser> chooser = m_c.savePaths;
    const std::optional<QString> path = co_await chooser->choose(suggested);
    if (!alive)
        co_return;
    // A closed dialog and an empty path are both treated as a cancel, which the usage event
    // records as "fail".
    if (!path || path->isEmpty()) {
        m_c.dialogs->bottomToast(text("save_pic_cancel"));
        usage(QStringLiteral("save_pic"), QStringLiteral("fail"));
        co_return;
    }
    // Success is told only once the copy is on disk: a copy that could not be read or written
    // (a read-only folder, a full disk) is reported as failed.
    const bool written = co_await QtConcurrent::run(saveCopy, source, cut, *path);
    if (!alive)
        co_return;
    if (!written) {
        LogX::w(QStringLiteral("保存图片失败：") + *path);
        m_c.dialogs->bottomToast(text("save_pic_fail"));
        usage(QStringLiteral("save_pic"), QStringLiteral("fail"));
        co_return;
    }
    usage(QStringLiteral("save_pic"), QStringLiteral("success"));
    m_c.dialogs->bottomToast(text("save_pic_succ"));
}

void ImageGenItemBloc::remove(const std::shared_ptr<ImageListItem> &item)
{
    if (!item)
        return;
    AIPanelManager &holder = *m_c.holder;
    // The first entry's id must be taken before the removal, since afterwards another result is
    // first. New results are inserted at the front, so this is the latest one, and deleting it
    // also withdraws the generate-again offer. Deleting an older result leaves the offer alone.
    const QString head = holder.imgList.isEmpty() ? QString() : holder.imgList.first()->pid;
    const QString pid = item->pid;
    holder.imgList.removeIf([&pid](const std::shared_ptr<ImageListItem> &entry) { return entry->pid == pid; });
    if (pid == head)
        holder.showGenAgain = false;
    usage(QStringLiteral("del_pic"), QStringLiteral("success"));
    emitClone();
    if (m_c.bus)
        m_c.bus->post(InsertIntoPSEvent{});
}

void ImageGenItemBloc::usage(const QString &event, const QString &value)
{
    if (m_c.usage)
        m_c.usage->send(event, value);
}

QString ImageGenItemBloc::text(const char *key) const
{
    // Without a language lookup the key itself is shown.
    return m_c.lang ? m_c.lang(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

#include "moc_image_gen_item_bloc.cpp"
