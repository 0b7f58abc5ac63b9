#pragma once

#include <QString>

// The main window's generation state (its generation panel's), as tool windows ask for it.
// Without it no generation runs and the operation is text to picture.
class IGenerationStateSource {
public:
    virtual ~IGenerationStateSource() = default;
    // True in every state but the idle one, reading from and writing to Photoshop included.
    virtual bool isGenerating() const = 0;
    // The name of the current operation ("text_to_pic", "repaint", ...).
    virtual QString currentAIOperate() const = 0;
};
