#pragma once

#include "model/ai_operate_key.h"
#include "model/lang_lookup.h"
#include "photoshop/ps_cmd_response_entity.h"

#include <QString>

#include <optional>

// The result codes of a Photoshop command and the message the user sees for each. Code 1 is
// success; everything else is a failure.
class PSCode {
public:
    static constexpr int success = 1;
    static constexpr int noDocument = -1001;
    static constexpr int noSelection = -1002;
    static constexpr int noVisibleLayer = -1003;
    static constexpr int bitmapMode = -1005;
    static constexpr int badDocument = -1006;
    static constexpr int pluginMessage = -1999;
    static constexpr int notSent = -2000;
    static constexpr int timeout = -2001;
    static constexpr int scriptsNotReady = -2002;
    static constexpr int missingData = -2003;

    // The language key of the message; empty for -1999, whose message is the plug-in's own.
    // "No selection" names what the current operation needs.
    static QString langKey(const std::optional<PSCmdResponseEntity> &response, AIOperateKey currentOperation);

    // The please-select text's language key: the selection `operation` works on ("select_please"
    // for an operation without one of its own).
    static QString selectionKey(AIOperateKey operation);

    // The message in the current language. `currentOperation`: that of the window's generation
    // state; a window without one (a tool window) passes none and reads as text to picture.
    static QString getMsg(const std::optional<PSCmdResponseEntity> &response, const LangLookup &lookup,
                          AIOperateKey currentOperation = AIOperateKey::text_to_pic);
};
