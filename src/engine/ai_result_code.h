#pragma once

#include <QString>

// The outcome of an engine call. Do not reorder: callers compare by value and logs show the name.
enum class AIResultCode {
    cancel,               // the request was cancelled: callers show nothing
    suc,
    fail,
    no_controlnet,        // the web service has no ControlNet extension
    no_controlnet_model,  // ControlNet has no suitable model
    upload_fail,          // set by no engine; the cloud road's upload report compares it
    crop_fail,            // set by the generation panels when cutting the result fails
};

// "AIResultCode." followed by the value's name.
QString toString(AIResultCode code);
