#pragma once

// What the expand editor needs of its window: the first-use guide, a redraw of the window's state
// after each change the editor makes, and the help document. The window's logic object provides
// it and outlives the editor.
class ICropFrameHost {
public:
    virtual ~ICropFrameHost() = default;

    // The guide step ("crop_user_guide" of the global data file): 0 move the picture, 2 drag the
    // frame, 4 and above done. The gestures take it one step at a time.
    virtual int userGuide() const = 0;
    virtual void addUserGuide(int steps) = 0;
    // The window draws its state again (the guide's overlay follows the picture and the frame).
    virtual void refresh() = 0;
    // Opens the expand editor's help document in the system browser.
    virtual void openHelp() = 0;
};
