// The expand window's work:
//   BM_Preparation/<frame>: the inputs of one generation (CropInputPreparation::run) from an
//   8000 x 8000 exported PNG, in a square frame of <frame>/10 output pixels (10, 409.6, 2048). The
//   layout shows the picture at 1092 px, so a 10 px frame holds some 73 px of it, a 409.6 px frame
//   3000 px and a 2048 px frame all of it (its extend-ori file is a copy of the exported one).
//   peak_MB is the rise of the resident high-water mark over one preparation, after a first one
//   has loaded the codecs and started the worker threads; largest_MB the largest picture it
//   writes, decoded (4 bytes a pixel); peak_x the ratio. The window's 500 ms pause before the
//   work is left out of the times.
//   BM_EditorRepaint/<what>: one pointer move of a drag in the editor with a 900 x 600 frame and
//   the repaint it asks for: 0 drags the right frame handle, 1 moves the picture.
//   BM_PaintPart/<part>: one part of that repaint alone, into a picture: 0 the checkered frame,
//   1 the picture (2048 px shown at some 450), 2 the outlines and handles.
//   build/bench/expand/bench_expand
#include "bench_await.h"
#include "bench_main.h"
#include "bench_memory.h"
#include "../engine/bench_pictures.h"

#include "core/timer_service.h"
#include "expand/crop_input_preparation.h"
#include "expand/edit_data.h"
#include "expand/get_crop_frame_ui.h"
#include "expand/i_crop_frame_host.h"
#include "expand/ps_image_crop_layer_painter.h"
#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "picture/picture_limits.h"
#include "picture/picture_region.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <malloc.h>

namespace {

constexpr int sourceSide = 8000;
const QSizeF editorSize(965.6, 665.6);

// The window's timers without their waits: the pause before the work is the window's, not the work's.
class NoWaitTimers : public QtTimerService {
public:
    std::unique_ptr<TimerHandle> start(int, bool repeat, std::function<void()> callback) override
    {
        return QtTimerService::start(0, repeat, std::move(callback));
    }
};

Params exportFolder(const QString &name)
{
    AIParamsEntity generation;
    generation.pid = name;
    generation.operateKey = AIOperateKey::expand_pic;
    const Params params = Params::forGeneration(generation, ExportFolder::pathFor(BenchPictures::folder().path(), name));
    QDir().mkpath(params.outputFolder);
    return params;
}

void BM_Preparation(benchmark::State &state)
{
    const double frame = state.range(0) / 10.0;
    const QString source = BenchPictures::noisyPng(sourceSide, QStringLiteral("ori"));
    const Params params = exportFolder(QStringLiteral("prepare_%1").arg(state.range(0)));
    QFile::remove(params.outputFolder + params.origin_file_name);
    QFile::link(source, params.outputFolder + params.origin_file_name);
    PSConfig config;
    config.size = {double(sourceSide), double(sourceSide)};
    config.size_ai = {1024, 1024};
    EditData data;
    data.psConfig = config;
    data.initSize(editorSize);
    data.setTargetSize(frame, frame);

    auto prepare = [&] {
        if (!await(CropInputPreparation::run(data, params, config, {})).ok())
            state.SkipWithError("the preparation failed");
    };
    prepare();
    const qint64 riseKb = BenchMemory::peakRiseKb(prepare);
    qint64 largestBytes = 0;
    for (const QString &name : {params.extend_ori_file_name, params.mask_file_name, params.extend_file_name}) {
        const QSize size = PictureRegion::sizeOf(params.outputFolder + name);
        largestBytes = std::max(largestBytes, qint64(size.width()) * size.height() * 4);
    }
    state.counters["peak_MB"] = double(riseKb) / 1024;
    state.counters["largest_MB"] = double(largestBytes) / (1024 * 1024);
    state.counters["peak_x"] = riseKb < 0 || largestBytes == 0 ? -1 : double(riseKb) * 1024 / double(largestBytes);
    for (auto _ : state)
        prepare();
}

class QuietHost : public ICropFrameHost {
public:
    int userGuide() const override { return 4; }
    void addUserGuide(int) override {}
    void refresh() override {}
    void openHelp() override {}
};

void BM_EditorRepaint(benchmark::State &state)
{
    const bool movePicture = state.range(0) != 0;
    QuietHost host;
    auto data = std::make_shared<EditData>();
    data->psConfig.size = {2048, 1365};
    QPixmap icon(16, 16);
    icon.fill(Qt::white);
    GetCropFrameUI editor(data, host, icon);
    editor.resize(966, 666);
    QImage picture(2048, 1365, QImage::Format_RGB32);
    picture.fill(QColor(120, 150, 200));
    editor.setPreview(picture);
    editor.show();
    // A repaint paints only a window the platform has exposed.
    for (int turn = 0; turn < 1000 && !(editor.windowHandle() && editor.windowHandle()->isExposed()); ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!editor.windowHandle() || !editor.windowHandle()->isExposed())
        state.SkipWithError("the editor was never shown");
    // A 900 x 600 frame, the picture inside it at half its size.
    data->setTargetSize(data->convertUIToPx(900), data->convertUIToPx(600));
    data->onImgDragScaleStart(AnchorType::center);
    data->onImgDragScaleUpdate(-0.5);
    data->onImgDragScaleEnd();
    editor.repaint();

    const QPointF from = movePicture ? data->toEditor(data->imgRect).center()
                                     : data->getGestureRect(AnchorType::right).center();
    auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, editor.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&editor, &event);
    };
    send(QEvent::MouseButtonPress, from);
    int step = 0;
    for (auto _ : state) {
        // Back and forth, so the frame keeps changing and never reaches a limit.
        send(QEvent::MouseMove, from + QPointF((step++ % 2) ? -12 : -6, 0));
        editor.repaint();
    }
    send(QEvent::MouseButtonRelease, from);
}

void BM_PaintPart(benchmark::State &state)
{
    EditData data;
    data.psConfig.size = {2048, 1365};
    data.initSize(QSizeF(966, 666));
    data.setTargetSize(data.convertUIToPx(900), data.convertUIToPx(600));
    data.onImgDragScaleStart(AnchorType::center);
    data.onImgDragScaleUpdate(-0.5);
    data.onImgDragScaleEnd();
    QImage canvas(966, 666, QImage::Format_ARGB32_Premultiplied);
    QImage picture(2048, 1365, QImage::Format_RGB32);
    picture.fill(QColor(120, 150, 200));
    for (auto _ : state) {
        QPainter painter(&canvas);
        if (state.range(0) == 0)
            PSImageCropLayerPainter(data, true).paint(painter, QSizeF(966, 666));
        else if (state.range(0) == 2)
            PSImageCropLayerPainter(data, false).paint(painter, QSizeF(966, 666));
        else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(data.toEditor(data.imgRect), picture, QRectF(picture.rect()));
        }
    }
}

const BenchSetup setup([](int, char **) -> std::optional<int> {
    PictureLimits::install();
    static NoWaitTimers timers;
    TimerService::setInstance(&timers);
    // Every picture buffer mapped on its own and unmapped when freed, so each peak shows its own
    // pictures (see bench_crop_image).
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    benchmark::RegisterBenchmark("BM_Preparation", BM_Preparation)
        ->Arg(100)
        ->Arg(4096)
        ->Arg(20480)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_EditorRepaint", BM_EditorRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintPart", BM_PaintPart)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
    return std::nullopt;
});

} // namespace
