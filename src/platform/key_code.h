#pragma once

#include <QString>

#include <optional>

// The main key of a hot key: one of the keyboard's logical keys, in their stored index order. The
// names are the texts the hot key file and the system hot key service carry ("keyQ", "escape").
// `delete_` is named "delete".
enum class KeyCode {
    hyper, superKey, fnLock, suspend, resume, sleep, wakeUp, keyA, keyB, keyC, keyD, keyE, keyF, keyG, keyH,
    keyI, keyJ, keyK, keyL, keyM, keyN, keyO, keyP, keyQ, keyR, keyS, keyT, keyU, keyV, keyW, keyX, keyY,
    keyZ, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9, digit0, enter, escape,
    backspace, tab, space, minus, equal, bracketLeft, bracketRight, backslash, semicolon, quote, backquote,
    comma, period, slash, capsLock, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, printScreen,
    scrollLock, pause, insert, home, pageUp, delete_, end, pageDown, arrowRight, arrowLeft, arrowDown,
    arrowUp, numLock, numpadDivide, numpadMultiply, numpadSubtract, numpadAdd, numpadEnter, numpad1, numpad2,
    numpad3, numpad4, numpad5, numpad6, numpad7, numpad8, numpad9, numpad0, numpadDecimal, intlBackslash,
    contextMenu, power, numpadEqual, f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24, open, help,
    select, again, undo, cut, copy, paste, find, audioVolumeMute, audioVolumeUp, audioVolumeDown,
    numpadComma, intlRo, kanaMode, intlYen, convert, nonConvert, lang1, lang2, lang3, lang4, lang5, abort,
    props, numpadParenLeft, numpadParenRight, controlLeft, shiftLeft, altLeft, metaLeft, controlRight,
    shiftRight, altRight, metaRight, info, closedCaptionToggle, brightnessUp, brightnessDown, mediaLast,
    launchPhone, exit, channelUp, channelDown, mediaPlay, mediaPause, mediaRecord, mediaFastForward,
    mediaRewind, mediaTrackNext, mediaTrackPrevious, mediaStop, eject, mediaPlayPause, speechInputToggle,
    launchWordProcessor, launchSpreadsheet, launchMail, launchContacts, launchCalendar, logOff,
    launchControlPanel, spellCheck, launchScreenSaver, launchAssistant, newKey, close, save, print,
    browserSearch, browserHome, browserBack, browserForward, browserStop, browserRefresh, browserFavorites,
    zoomIn, zoomOut, zoomToggle, redo, mailReply, mailForward, mailSend, gameButton1, gameButton2,
    gameButton3, gameButton4, gameButton5, gameButton6, gameButton7, gameButton8, gameButton9, gameButton10,
    gameButton11, gameButton12, gameButton13, gameButton14, gameButton15, gameButton16, gameButtonA,
    gameButtonB, gameButtonC, gameButtonLeft1, gameButtonLeft2, gameButtonMode, gameButtonRight1,
    gameButtonRight2, gameButtonSelect, gameButtonStart, gameButtonThumbLeft, gameButtonThumbRight,
    gameButtonX, gameButtonY, gameButtonZ, fn, shift, meta, alt, control,
};

namespace KeyCodes {

inline constexpr int count = 237;

QString name(KeyCode key);
// The key of exactly that name (case-sensitive); none for any other text.
std::optional<KeyCode> fromName(const QString &name);
// Qt's key for it (0 when Qt has none) and whether Qt reports it with the keypad modifier.
int qtKey(KeyCode key);
bool onKeypad(KeyCode key);

} // namespace KeyCodes
