#pragma once

#include <QString>

// The state of a window's generation. The order is the index the views and logs know it by.
enum class EnumAIState {
    Normal,      // idle
    GetImage,    // asking Photoshop for the document and selection
    PushImage,   // inserting the result into Photoshop
    Generating,  // the engine is producing the picture
    Uploading,   // sending the task to the cloud or the private server
    Sorting,     // queued on the server
};

// "EnumAIState." followed by the value's name.
QString enumAIStateText(EnumAIState state);
