// File and geometry helpers shared by the commands.

// Result codes Pixvane understands.
var PS_CODE = {
    SUCCESS: 1,
    NO_DOCUMENT: -1001,
    NO_SELECTION: -1002,
    NO_VISIBLE_LAYER: -1003,
    BITMAP_MODE: -1005,
    BAD_DOCUMENT: -1006,
    OWN_MESSAGE: -1999
};

// A failure that carries its result code up to the command runner.
function PsFailure(code, message) {
    this.code = code;
    this.message = message;
}

function fail(code, message) {
    throw new PsFailure(code, message);
}

// open() detects a file's encoding anew (falling back to the system's code page, which cannot
// hold every character of a path or message), so the encoding is set after it.
function writeTextFile(path, text) {
    var file = new File(path);
    if (!file.open("w")) {
        fail(PS_CODE.OWN_MESSAGE, "cannot write " + path + ": " + file.error);
    }
    file.encoding = "UTF-8";
    file.lineFeed = "Unix";
    var written = file.write(text);
    if (!file.close() || !written) {
        fail(PS_CODE.OWN_MESSAGE, "cannot write " + path + ": " + file.error);
    }
}

function readTextFile(path) {
    var file = new File(path);
    if (!file.exists) {
        return null;
    }
    if (!file.open("r")) {
        fail(PS_CODE.OWN_MESSAGE, "cannot read " + path + ": " + file.error);
    }
    file.encoding = "UTF-8";
    var text = file.read();
    file.close();
    return text;
}

function ensureFolder(path) {
    var folder = new Folder(path);
    if (!folder.exists) {
        folder.create();
    }
    return folder;
}

// A length of the DOM in pixels; the commands run with the ruler unit set to pixels, which is
// what makes "px" mean the document's pixels.
function pixels(value) {
    return Number(value.as("px"));
}

// The document that a command works on, with the checks every command shares.
function activeDocumentOrFail() {
    if (app.documents.length === 0) {
        fail(PS_CODE.NO_DOCUMENT, "no open document");
    }
    var doc = app.activeDocument;
    if (doc.mode === DocumentMode.BITMAP) {
        fail(PS_CODE.BITMAP_MODE, "bitmap documents cannot be exported");
    }
    var visible = false;
    for (var i = 0; i < doc.layers.length; i++) {
        if (doc.layers[i].visible) {
            visible = true;
            break;
        }
    }
    if (!visible) {
        fail(PS_CODE.NO_VISIBLE_LAYER, "no visible layer");
    }
    return doc;
}

// The selection rectangle [left, top, right, bottom] in pixels; fails when nothing is selected.
function selectionBounds(doc) {
    var bounds;
    try {
        bounds = doc.selection.bounds;
    } catch (e) {
        fail(PS_CODE.NO_SELECTION, "no selection");
    }
    return [pixels(bounds[0]), pixels(bounds[1]), pixels(bounds[2]), pixels(bounds[3])];
}

// The selection grown by the padding, kept inside the document.
function paddedBounds(bounds, padding, docWidth, docHeight) {
    return [
        Math.max(0, bounds[0] - padding),
        Math.max(0, bounds[1] - padding),
        Math.min(docWidth, bounds[2] + padding),
        Math.min(docHeight, bounds[3] + padding)
    ];
}
