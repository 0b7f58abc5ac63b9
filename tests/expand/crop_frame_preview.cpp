// Not a test: the expand editor with a picture, for looking at it on a display.
//   crop_frame_preview [layout|expanded|scaled]
// layout: the editor as it opens (the frame fits the picture); expanded: the frame widened and the
// picture moved, so the checkerboard shows; scaled: the picture scaled up past the frame.
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "expand/edit_data.h"
#include "expand/get_crop_frame_ui.h"
#include "expand/i_crop_frame_host.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/pictures/packaged_picture.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

namespace {

// A small landscape: sky, sun, hills.
QImage landscape(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(90, 150, 230));
    sky.setColorAt(1, QColor(250, 200, 150));
    // Covers the whole image, whose pixels start out uninitialised.
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 235, 170));
    painter.drawEllipse(QPointF(width * 0.7, height * 0.35), height * 0.1, height * 0.1);
    painter.setBrush(QColor(60, 110, 70));
    // Both hills are ellipses centred below the bottom edge, so only their tops show. At a height
    // of 768 this one is centred at 806.4 with a radius of 307.2 and peaks at 499.2; the next,
    // 844.8 less 345.6, peaks at the same height.
    painter.drawEllipse(QPointF(width * 0.25, height * 1.05), width * 0.45, height * 0.4);
    painter.setBrush(QColor(40, 85, 60));
    painter.drawEllipse(QPointF(width * 0.8, height * 1.1), width * 0.5, height * 0.45);
    return picture;
}

// Stands in for the window around the editor: guide steps and help requests go to stdout, and the
// guide count lives only as long as the object.
class PrintingHost : public ICropFrameHost {
public:
    explicit PrintingHost(QWidget *&editor) : m_editor(editor) {}
    int userGuide() const override { return m_guide; }
    void addUserGuide(int steps) override
    {
        m_guide += steps;
        QTextStream(stdout) << "guide step " << m_guide << Qt::endl;
    }
    void refresh() override
    {
        // Null until the coroutine in main has created the editor.
        if (m_editor)
            m_editor->update();
    }
    void openHelp() override { QTextStream(stdout) << "help" << Qt::endl; }

private:
    // A reference to the caller's pointer, not a copy: the host is built before the editor and
    // sees it once the pointer is assigned. The variable must outlive the host.
    QWidget *&m_editor;
    int m_guide = 0;
};

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last; the folder and the picture in it go when main returns.
    QTemporaryDir home;
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    // Without an argument, or with an unknown name, neither branch below applies and the editor
    // stays as it opens.
    const QString scene = app.arguments().value(1, QStringLiteral("layout"));
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();

    const QString picturePath = home.filePath(QStringLiteral("ori.png"));
    landscape(1024, 768).save(picturePath);

    QWidget *editorWidget = nullptr;
    PrintingHost host(editorWidget);
    auto data = std::make_shared<EditData>(EditData::Hooks{
        [](const QString &text) { QTextStream(stdout) << "toast: " << text << Qt::endl; },
        [&editorWidget] {
            if (editorWidget)
                editorWidget->update();
        },
    });
    // Must match the size of the landscape saved above.
    data->psConfig.size = {1024, 768};

    // After a suspension the rest runs inside app.exec(), so the locals captured by reference have
    // to live until it returns.
    ErrorGuard::spawn("crop frame preview", [&]() -> QCoro::Task<> {
        ScreenAdapter2::setUiFactor(0.8);
        co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
        co_await texts->LoadLangCfg();
        auto *editor = new GetCropFrameUI(data, host, packagedPicture(texts->imgFile(LangImgKey::ic_tip2)));
        editorWidget = editor;
        editor->setWindowTitle(QStringLiteral("Pixvane expand editor"));
        editor->resize(966, 666);
        editor->move(40, 40);
        // Laid out when shown.
        editor->show();
        // The scenes alter an existing frame, so they follow show().
        if (scene == QStringLiteral("expanded")) {
            data->setTargetSize(1800, 1300);
            data->onImgMove(data->imgRect, QPointF(-60, 25));
        } else if (scene == QStringLiteral("scaled")) {
            data->setTargetSize(1500, 1000);
            // One complete corner drag: start, update, end, in that order.
            data->onImgDragScaleStart(AnchorType::leftTop);
            data->onImgDragScaleUpdate(0.6);
            data->onImgDragScaleEnd();
        }
        editor->setPicture(picturePath);
    });
    const int code = app.exec();
    // Deleted by hand while the host and data it uses still exist; harmless if the pointer is
    // still null.
    delete editorWidget;
    return code;
}
