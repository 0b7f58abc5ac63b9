#include "fusion/style_browser_ports.h"

#include "core/i18n.h"
#include "fusion/style_grid_box.h"
#include "platform/file_picker.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/uix.h"

StyleBrowserPorts::StyleBrowserPorts(Parts parts)
    : m_parts(std::move(parts))
{
}

void StyleBrowserPorts::toast(const QString &text)
{
    m_parts.uix->showToast(text);
}

void StyleBrowserPorts::toast(LangKey text)
{
    m_parts.uix->showToast(m_parts.texts->text(text));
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
    // The sheet covers the whole window, the title bar included, with the barrier; what lies
    // outside its box is its own click-away area, so a press anywhere there closes the sheet and
    // reaches nothing below it (a press the overlay's view leaves alone does not close it). Esc
    // closes it as it closes an open list, and only it: the next Esc is the window's.
    auto *sheetView = new StyleGridBox(bloc, m_parts.loader, m_parts.texts, [this] { closeStyleSheet(); });
    DialogOverlay::Options options;
    options.clickDismiss = true;
    options.maskColor = Qt::transparent;
    options.tag = QString::fromLatin1(sheetTag);
    options.placement = DialogOverlay::Placement::bottomSheet;
    options.topGap = 0;
    options.keepsEscape = true;
    DialogOverlay *sheet = m_parts.uix->showOverlay(sheetView, options);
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
    co_return co_await FilePicker::open(parent, QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp)"));
}
