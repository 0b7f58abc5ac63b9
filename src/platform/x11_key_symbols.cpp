/*
 * Translates between key codes and X11 key symbols through one static table. keysym() looks a key
 * up and covers the whole table; characterKey() goes the other way, over the rows that
 * isCharacterKey() lets through. The way back is narrowed because several keys share a symbol, so
 * turning the full table round would give no single answer. Each direction builds its own hash
 * from the table on its first call and only reads it afterwards, so a changed row needs no second
 * edit.
 */
#include "platform/x11_key_symbols.h"

#include <QHash>

namespace {

// A key has one row at most, but a symbol may stand in several: shiftLeft and shift both carry
// 0xffe1, superKey, metaLeft and meta all carry 0xffeb. Going from key to symbol is therefore
// unambiguous, going back is not.
struct KeySymbol {
    // Must stay unique within the table: the hash in keysym() keeps the last row inserted for a
    // key, so a second row would silently replace the first.
    KeyCode key;
    // For printable Latin-1 characters the symbol equals the character code, so keyA is 0x61 ('a')
    // and digit1 is 0x31 ('1'). Letters are entered in lower case, which the folding in
    // characterKey() relies on.
    quint32 keysym;
};

// From X11's keysymdef.h and XF86keysym.h.
const KeySymbol symbols[] = {
    {KeyCode::hyper, 0xffed},
    {KeyCode::superKey, 0xffeb},
    {KeyCode::suspend, 0x1008ffa7},
    {KeyCode::sleep, 0x1008ff2f},
    {KeyCode::wakeUp, 0x1008ff2b},
    {KeyCode::keyA, 0x61},
    {KeyCode::keyB, 0x62},
    {KeyCode::keyC, 0x63},
    {KeyCode::keyD, 0x64},
    {KeyCode::keyE, 0x65},
    {KeyCode::keyF, 0x66},
    {KeyCode::keyG, 0x67},
    {KeyCode::keyH, 0x68},
    {KeyCode::keyI, 0x69},
    {KeyCode::keyJ, 0x6a},
    {KeyCode::keyK, 0x6b},
    {KeyCode::keyL, 0x6c},
    {KeyCode::keyM, 0x6d},
    {KeyCode::keyN, 0x6e},
    {KeyCode::keyO, 0x6f},
    {KeyCode::keyP, 0x70},
    {KeyCode::keyQ, 0x71},
    {KeyCode::keyR, 0x72},
    {KeyCode::keyS, 0x73},
    {KeyCode::keyT, 0x74},
    {KeyCode::keyU, 0x75},
    {KeyCode::keyV, 0x76},
    {KeyCode::keyW, 0x77},
    {KeyCode::keyX, 0x78},
    {KeyCode::keyY, 0x79},
    {KeyCode::keyZ, 0x7a},
    {KeyCode::digit1, 0x31},
    {KeyCode::digit2, 0x32},
    {KeyCode::digit3, 0x33},
    {KeyCode::digit4, 0x34},
    {KeyCode::digit5, 0x35},
    {KeyCode::digit6, 0x36},
    {KeyCode::digit7, 0x37},
    {KeyCode::digit8, 0x38},
    {KeyCode::digit9, 0x39},
    {KeyCode::digit0, 0x30},
    {KeyCode::enter, 0xff0d},
    {KeyCode::escape, 0xff1b},
    {KeyCode::backspace, 0xff08},
    {KeyCode::tab, 0xff09},
    {KeyCode::space, 0x20},
    {KeyCode::minus, 0x2d},
    {KeyCode::equal, 0x3d},
    {KeyCode::bracketLeft, 0x5b},
    {KeyCode::bracketRight, 0x5d},
    {KeyCode::backslash, 0x5c},
    {KeyCode::semicolon, 0x3b},
    {KeyCode::quote, 0x27},
    {KeyCode::backquote, 0x60},
    {KeyCode::comma, 0x2c},
    {KeyCode::period, 0x2e},
    {KeyCode::slash, 0x2f},
    {KeyCode::capsLock, 0xffe5},
    {KeyCode::f1, 0xffbe},
    {KeyCode::f2, 0xffbf},
    {KeyCode::f3, 0xffc0},
    {KeyCode::f4, 0xffc1},
    {KeyCode::f5, 0xffc2},
    {KeyCode::f6, 0xffc3},
    {KeyCode::f7, 0xffc4},
    {KeyCode::f8, 0xffc5},
    {KeyCode::f9, 0xffc6},
    {KeyCode::f10, 0xffc7},
    {KeyCode::f11, 0xffc8},
    {KeyCode::f12, 0xffc9},
    {KeyCode::printScreen, 0xff61},
    {KeyCode::scrollLock, 0xff14},
    {KeyCode::pause, 0xff13},
    {KeyCode::insert, 0xff63},
    {KeyCode::home, 0xff50},
    {KeyCode::pageUp, 0xff55},
    {KeyCode::delete_, 0xffff},
    {KeyCode::end, 0xff57},
    {KeyCode::pageDown, 0xff56},
    {KeyCode::arrowRight, 0xff53},
    {KeyCode::arrowLeft, 0xff51},
    {KeyCode::arrowDown, 0xff54},
    {KeyCode::arrowUp, 0xff52},
    {KeyCode::numLock, 0xff7f},
    {KeyCode::numpadDivide, 0xffaf},
    {KeyCode::numpadMultiply, 0xffaa},
    {KeyCode::numpadSubtract, 0xffad},
    {KeyCode::numpadAdd, 0xffab},
    {KeyCode::numpadEnter, 0xff8d},
    {KeyCode::numpad1, 0xffb1},
    {KeyCode::numpad2, 0xffb2},
    {KeyCode::numpad3, 0xffb3},
    {KeyCode::numpad4, 0xffb4},
    {KeyCode::numpad5, 0xffb5},
    {KeyCode::numpad6, 0xffb6},
    {KeyCode::numpad7, 0xffb7},
    {KeyCode::numpad8, 0xffb8},
    {KeyCode::numpad9, 0xffb9},
    {KeyCode::numpad0, 0xffb0},
    {KeyCode::numpadDecimal, 0xffae},
    {KeyCode::intlBackslash, 0x3c},
    {KeyCode::contextMenu, 0xff67},
    {KeyCode::power, 0x1008ff2a},
    {KeyCode::numpadEqual, 0xffbd},
    {KeyCode::f13, 0xffca},
    {KeyCode::f14, 0xffcb},
    {KeyCode::f15, 0xffcc},
    {KeyCode::f16, 0xffcd},
    {KeyCode::f17, 0xffce},
    {KeyCode::f18, 0xffcf},
    {KeyCode::f19, 0xffd0},
    {KeyCode::f20, 0xffd1},
    {KeyCode::f21, 0xffd2},
    {KeyCode::f22, 0xffd3},
    {KeyCode::f23, 0xffd4},
    {KeyCode::f24, 0xffd5},
    {KeyCode::open, 0x1008ff6b},
    {KeyCode::help, 0xff6a},
    {KeyCode::select, 0xff60},
    {KeyCode::again, 0xff66},
    {KeyCode::undo, 0xff65},
    {KeyCode::cut, 0x1008ff58},
    {KeyCode::copy, 0x1008ff57},
    {KeyCode::paste, 0x1008ff6d},
    {KeyCode::find, 0xff68},
    {KeyCode::audioVolumeMute, 0x1008ff12},
    {KeyCode::audioVolumeUp, 0x1008ff13},
    {KeyCode::audioVolumeDown, 0x1008ff11},
    {KeyCode::numpadComma, 0xffac},
    {KeyCode::intlRo, 0x5c},
    {KeyCode::kanaMode, 0xff2d},
    {KeyCode::intlYen, 0xa5},
    {KeyCode::convert, 0xff23},
    {KeyCode::nonConvert, 0xff22},
    {KeyCode::lang1, 0xff31},
    {KeyCode::lang2, 0xff34},
    {KeyCode::lang3, 0xff26},
    {KeyCode::lang4, 0xff25},
    {KeyCode::lang5, 0xff2a},
    {KeyCode::abort, 0xff69},
    {KeyCode::numpadParenLeft, 0x28},
    {KeyCode::numpadParenRight, 0x29},
    {KeyCode::controlLeft, 0xffe3},
    {KeyCode::shiftLeft, 0xffe1},
    {KeyCode::altLeft, 0xffe9},
    {KeyCode::metaLeft, 0xffeb},
    {KeyCode::controlRight, 0xffe4},
    {KeyCode::shiftRight, 0xffe2},
    {KeyCode::altRight, 0xffea},
    {KeyCode::metaRight, 0xffec},
    {KeyCode::brightnessUp, 0x1008ff02},
    {KeyCode::brightnessDown, 0x1008ff03},
    {KeyCode::launchPhone, 0x1008ff6e},
    {KeyCode::mediaPlay, 0x1008ff14},
    {KeyCode::mediaPause, 0x1008ff31},
    {KeyCode::mediaRecord, 0x1008ff1c},
    {KeyCode::mediaFastForward, 0x1008ff97},
    {KeyCode::mediaRewind, 0x1008ff3e},
    {KeyCode::mediaTrackNext, 0x1008ff17},
    {KeyCode::mediaTrackPrevious, 0x1008ff16},
    {KeyCode::mediaStop, 0x1008ff15},
    {KeyCode::eject, 0x1008ff2c},
    {KeyCode::launchWordProcessor, 0x1008ff89},
    {KeyCode::launchSpreadsheet, 0x1008ff5c},
    {KeyCode::launchMail, 0x1008ff19},
    {KeyCode::launchCalendar, 0x1008ff20},
    {KeyCode::logOff, 0x1008ff61},
    {KeyCode::spellCheck, 0x1008ff7c},
    {KeyCode::launchScreenSaver, 0x1008ff2d},
    {KeyCode::newKey, 0x1008ff68},
    {KeyCode::close, 0x1008ff56},
    {KeyCode::save, 0x1008ff77},
    {KeyCode::print, 0xff61},
    {KeyCode::browserSearch, 0x1008ff1b},
    {KeyCode::browserHome, 0x1008ff18},
    {KeyCode::browserBack, 0x1008ff26},
    {KeyCode::browserForward, 0x1008ff27},
    {KeyCode::browserStop, 0x1008ff28},
    {KeyCode::browserRefresh, 0x1008ff29},
    {KeyCode::browserFavorites, 0x1008ff30},
    {KeyCode::zoomIn, 0x1008ff8b},
    {KeyCode::zoomOut, 0x1008ff8c},
    {KeyCode::redo, 0xff66},
    {KeyCode::mailReply, 0x1008ff72},
    {KeyCode::mailForward, 0x1008ff90},
    {KeyCode::mailSend, 0x1008ff7b},
    {KeyCode::shift, 0xffe1},
    {KeyCode::meta, 0xffeb},
    {KeyCode::alt, 0xffe9},
    {KeyCode::control, 0xffe3},
};

// Picks the rows that may be found again by their symbol. It is asked once per row while
// characterKey() builds its hash, not on each lookup.
bool isCharacterKey(KeyCode key)
{
    // A range test, so it depends on the order in which KeyCode declares its values: whatever is
    // declared between keyA and slash counts as a character key unless it is excluded by name
    // here. Enter, escape, backspace, tab and space are taken out because they are not letters,
    // digits or punctuation.
    return (key >= KeyCode::keyA && key <= KeyCode::slash && key != KeyCode::enter && key != KeyCode::escape
            && key != KeyCode::backspace && key != KeyCode::tab && key != KeyCode::space);
}

} // namespace

namespace X11KeySymbols {

// Costs one hash lookup after the first call. Keys without a row give nullopt, which callers must
// check before using the symbol.
std::optional<quint32> keysym(KeyCode key)
{
    // A function-local static: the lambda runs once, on the first call, and the language
    // guarantees that concurrent first calls wait for it to finish.
    static const QHash<int, quint32> byKey = [] {
        QHash<int, quint32> map;
        for (const KeySymbol &symbol : symbols)
            map.insert(static_cast<int>(symbol.key), symbol.keysym);
        return map;
    }();
    // The cast must match the one used for inserting, since the hash is keyed by the integer value
    // of the key.
    const auto it = byKey.constFind(static_cast<int>(key));
    if (it == byKey.constEnd())
        return std::nullopt;
    return *it;
}

// Knows the unshifted symbol of a key, and capitals by folding. The symbol of a shifted digit or
// punctuation key is not translated back: '!' (0x21) has no row and gives nullopt, although it
// shares a key with '1' on many layouts.
std::optional<KeyCode> characterKey(quint32 keysym)
{
    static const QHash<quint32, KeyCode> byKeysym = [] {
        QHash<quint32, KeyCode> map;
        for (const KeySymbol &symbol : symbols) {
            // Without this filter later rows would overwrite earlier ones that have the same
            // symbol. backslash and intlRo both carry 0x5c, and intlRo comes later in the table,
            // so it would win the entry if it passed the test.
            if (isCharacterKey(symbol.key))
                map.insert(symbol.keysym, symbol.key);
        }
        return map;
    }();
    // Capital letters are the same keys.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    // By now a capital has been folded: 'A' (0x41) became 0x41 + 0x20 = 0x61 and finds keyA.
    // Symbols outside A to Z arrive here unchanged.
    const auto it = byKeysym.constFind(keysym);
    if (it == byKeysym.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace X11KeySymbols
