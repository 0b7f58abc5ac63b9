#include "fusion/style_browser_ports.h"

#include "fusion/style_grid_box.h"
#include "platform/file_picker_utils.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

#include <QVBoxLayout>

StyleBrowserPorts::StyleBrowserPorts(Parts parts)
    : m_parts(std::move(parts))
{
}

void StyleBrowserPorts::toast(const QString &text)
{
    m_parts.uix->showToast(text);
}

void StyleBrowserPorts::centerToast(const QString &text)
{
    m_parts.uix->showCenterToast(text);
}

void StyleBrowserPorts::tellMainWindow(const QString &method)
{
    if (m_parts.tellMainWindow)
        m_parts.tellMainWindow(method);
}

void StyleBrowserPorts::logUsage(const QString &event, const QString &value)
{
    if (m_parts.logUsage)
        m_parts.logUsage(event, value);
}

QCoro::Task<> StyleBrowserPorts::openStyleSheet(MoreStyleBloc &bloc)
{
    // The sheet lies at the window's bottom; the space above it closes it like its own
    // click-away areas (the barrier is transparent).
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("styleSheetHolder"));
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new StyleGridBox(bloc, m_parts.loader, m_parts.texts, [this] { closeStyleSheet(); }));
    DialogOverlay::Options options;
    options.clickDismiss = true;
    options.maskColor = Qt::transparent;
    options.tag = QString::fromLatin1(sheetTag);
    options.placement = DialogOverlay::Placement::bottomSheet;
    options.topGap = 0;
    DialogOverlay *sheet = m_parts.uix->showOverlay(holder, options);
    if (!sheet)
        co_return;
    m_sheet = sheet;
    co_await sheet->untilClosed();
}

DialogOverlay *StyleBrowserPorts::sheet() const
{
    return m_sheet && !m_sheet->isClosed() ? m_sheet.data() : nullptr;
}

void StyleBrowserPorts::closeStyleSheet()
{
    if (m_sheet)
        m_sheet->dismiss();
}

void StyleBrowserPorts::showAdvancedDialog(MoreStyleBloc &bloc)
{
    if (m_parts.showAdvancedDialog)
        m_parts.showAdvancedDialog(bloc);
}

QCoro::Task<std::optional<QString>> StyleBrowserPorts::pickPicture()
{
    if (m_parts.pickPicture) {
        auto picking = m_parts.pickPicture();
        co_return co_await picking;
    }
    QWidget *parent = m_parts.window ? m_parts.window() : nullptr;
    co_return co_await FilePickerUtils::open(parent, QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
}
