/*
 * Chooses the text for a command's outcome in two steps: the result code gives a language key, and
 * the caller's lookup turns that key into words. A missing selection is the one code whose key
 * also depends on the operation. The plug-in's own message skips both steps.
 */
#include "photoshop/ps_code.h"

QString PSCode::selectionKey(AIOperateKey operation)
{
    switch (operation) {
    case AIOperateKey::expand_pic:
        return QStringLiteral("target_tip");
    case AIOperateKey::text_to_pic:
        return QStringLiteral("select_please_text2img");
    case AIOperateKey::similarity_graph:
        return QStringLiteral("select_please_similar");
    case AIOperateKey::repaint:
        return QStringLiteral("select_please_inpaint");
    case AIOperateKey::line_draft_coloring:
        return QStringLiteral("select_please_shetch");
    case AIOperateKey::art_fusion:
        return QStringLiteral("select_please_merge");
    case AIOperateKey::non_destructive:
        return QStringLiteral("select_please_upscale");
    case AIOperateKey::fix_hd:
        return QStringLiteral("select_please_fix");
    default:
        return QStringLiteral("select_please");
    }
}

QString PSCode::langKey(const std::optional<PSCmdResponseEntity> &response, AIOperateKey currentOperation)
{
    // An answer that could not be had reads like an unknown code: both give the general script
    // error.
    if (!response)
        return QStringLiteral("tip_error_jsx");
    switch (response->code) {
    case success:
        return QStringLiteral("tip_ai_complete");
    case noDocument:
        return QStringLiteral("tip_error_jsx_open_doc");
    case noSelection:
        return selectionKey(currentOperation);
    case noVisibleLayer:
        return QStringLiteral("tip_error_jsx_visible_layer");
    case bitmapMode:
        return QStringLiteral("tip_error_jsx_mode_bitmap");
    case badDocument:
        return QStringLiteral("tip_error_jsx_bad");
    case pluginMessage:
        return {};
    case notSent:
        return QStringLiteral("tip_error_jsx_no_ps");
    case timeout:
    case scriptsNotReady:
        return QStringLiteral("tip_error_jsx_timeout");
    case missingData:
        return QStringLiteral("tip_error_miss_data");
    default:
        return QStringLiteral("tip_error_jsx");
    }
}

QString PSCode::getMsg(const std::optional<PSCmdResponseEntity> &response, const LangLookup &lookup,
                      AIOperateKey currentOperation)
{
    // Must come before langKey, whose key for this code is empty and would be looked up as such.
    if (response && response->code == pluginMessage)
        return response->msg;
    const QString key = langKey(response, currentOperation);
    // Without a lookup the key itself is shown, so code -1001 gives "tip_error_jsx_open_doc".
    return lookup ? lookup(key) : key;
}
