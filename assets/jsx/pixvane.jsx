// The commands Pixvane sends: read the selection's geometry, export the selection's picture and
// mask, and place a result picture as a new layer over the selection it was made for (or, for an
// expand result, over its frame, growing the canvas to hold it).

// The alpha channel that carries the selection's shape into the export's copy.
var SELECTION_CHANNEL = "pixvane_selection";
// The export folder's record of the document a picture came from, for pushImage.
var DOCUMENT_FILE = "document.json";
// Holds the user's selection while a result is placed.
var KEPT_SELECTION_CHANNEL = "pixvane_kept_selection";
// PNG compression 1, the fastest level that still compresses. Photoshop's default, 0, stores the
// pixels as they are: 192 MB for an 8192 px square, which Pixvane then reads and uploads.
var PNG_COMPRESSION = 1;

// The zoom of the front document's view, a plain fraction (1 = 100 %).
function viewZoom() {
    var zoomKey = stringIDToTypeID("zoom");
    var ref = new ActionReference();
    ref.putProperty(charIDToTypeID("Prpr"), zoomKey);
    ref.putEnumerated(charIDToTypeID("Dcmn"), charIDToTypeID("Ordn"), charIDToTypeID("Trgt"));
    var view = executeActionGet(ref);
    return view.hasKey(zoomKey) ? view.getDouble(zoomKey) : 1;
}

// The geometry that config.json holds, in the key order Pixvane reads. "size" is the exported
// area (the selection grown by the padding, inside the document); "pos_ui" and "pos_ui_size" are
// the selection's rectangle within that area, which Pixvane cuts out of results.
function selectionConfig(doc, params) {
    var bounds = selectionBounds(doc);
    var docWidth = pixels(doc.width);
    var docHeight = pixels(doc.height);
    var area = paddedBounds(bounds, params.padding, docWidth, docHeight);
    var width = area[2] - area[0];
    var height = area[3] - area[1];
    var zoom = viewZoom();
    var follow = params.is_follow_size === 1;
    return {
        type: "selection",
        sizeType: follow ? "follow" : "input",
        padding: params.padding,
        zoom: zoom,
        // The canvas is the view: Photoshop's scripting interface reports its zoom, not where it
        // is scrolled to.
        canvas_zoom: zoom,
        canvas_horizontal: 0,
        canvas_vertical: 0,
        bounds: bounds,
        doc_size: [docWidth, docHeight],
        size: [width, height],
        size_ai: follow ? [width, height] : params.input_size,
        size_expend: [],
        size_expend_ori: [],
        pos_ui: [bounds[0] - area[0], bounds[1] - area[1]],
        pos_ui_size: [bounds[2] - bounds[0], bounds[3] - bounds[1]],
        pos_center: [(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2],
        pos_lt: [bounds[0], bounds[1]],
        pos_rb: [bounds[2], bounds[3]],
        extra_data: { pid: params.pid, operation: params.type, amplify: params.amplify }
    };
}

// config.json, and the record of the document it describes.
function writeGeometry(doc, params) {
    var config = selectionConfig(doc, params);
    writeTextFile(params.output_folder + params.config_file_name, JSON.stringify(config));
    writeTextFile(params.output_folder + DOCUMENT_FILE, JSON.stringify({ id: doc.id, name: doc.name }));
    return config;
}

function RunGetSelectionConfig() {
    runCommand(PIXVANE_PARAMS, function (params) {
        writeGeometry(activeDocumentOrFail(), params);
    });
}

// Saves the padded selection area of the visible picture as PNG, and the selection inside that
// area as a grey-scale JPEG mask (white selected, black not). All the work happens on a copy; the
// user's document ends as it was, and in front.
function RunGetImage() {
    runCommand(PIXVANE_PARAMS, function (params) {
        var doc = activeDocumentOrFail();
        var config = writeGeometry(doc, params);
        var area = paddedBounds(config.bounds, params.padding, config.doc_size[0], config.doc_size[1]);
        var copy = duplicateWithSelection(doc);
        try {
            copy.crop(area);
            toEightBitRgb(copy);
            var png = new PNGSaveOptions();
            png.compression = PNG_COMPRESSION;
            copy.saveAs(new File(params.output_folder + params.origin_file_name), png, true, Extension.LOWERCASE);

            paintSelectionMask(copy);
            copy.changeMode(ChangeMode.GRAYSCALE);
            var jpeg = new JPEGSaveOptions();
            jpeg.quality = 12;
            copy.saveAs(new File(params.output_folder + params.mask_file_name), jpeg, true, Extension.LOWERCASE);
        } finally {
            copy.close(SaveOptions.DONOTSAVECHANGES);
            // Closing a document brings some other one to the front, not necessarily this one.
            app.activeDocument = doc;
        }
    });
}

// A merged copy of `doc`, in front, holding the selection in an alpha channel (a copy does not
// take the live selection along). `doc` carries the channel only while it is copied.
function duplicateWithSelection(doc) {
    var channel = doc.channels.add();
    // A new channel becomes the targeted one, as in the Channels palette.
    doc.activeChannels = doc.componentChannels;
    var copy;
    try {
        channel.name = SELECTION_CHANNEL;
        doc.selection.store(channel);
        copy = doc.duplicate("pixvane_export", true);
    } finally {
        app.activeDocument = doc;
        channel.remove();
    }
    app.activeDocument = copy;
    return copy;
}

// PNG holds no CMYK and JPEG no 16 bits: exports leave as 8-bit RGB.
function toEightBitRgb(doc) {
    if (doc.bitsPerChannel !== BitsPerChannelType.EIGHT) {
        doc.bitsPerChannel = BitsPerChannelType.EIGHT;
    }
    if (doc.mode !== DocumentMode.RGB) {
        doc.changeMode(ChangeMode.RGB);
    }
}

function solidColor(red, green, blue) {
    var color = new SolidColor();
    color.rgb.red = red;
    color.rgb.green = green;
    color.rgb.blue = blue;
    return color;
}

// White where the selection is, black elsewhere, painted on the one opaque layer that flattening
// leaves, so no layer of the picture shows through.
function paintSelectionMask(copy) {
    copy.flatten();
    copy.activeChannels = copy.componentChannels;
    copy.selection.selectAll();
    copy.selection.fill(solidColor(0, 0, 0));
    copy.selection.load(copy.channels.getByName(SELECTION_CHANNEL));
    copy.selection.fill(solidColor(255, 255, 255));
    copy.selection.deselect();
}

// The document the export was made from, by the id recorded with it; it must still be open, for a
// result pasted into whatever document is in front would land in the wrong picture.
function exportedDocument(params) {
    var text = readTextFile(params.output_folder + DOCUMENT_FILE);
    var id = text === null ? null : JSON.parse(text).id;
    for (var i = 0; i < app.documents.length; i++) {
        if (app.documents[i].id === id) {
            return app.documents[i];
        }
    }
    return fail(PS_CODE.NO_DOCUMENT, "the document this picture was made from is no longer open");
}

// Copies the picture of `file` at the size [width, height] that `sizeOf` answers for the
// picture's own width and height.
function copyPictureSizedBy(file, sizeOf) {
    var result = app.open(file);
    var size;
    try {
        size = sizeOf(pixels(result.width), pixels(result.height));
    } catch (e) {
        result.close(SaveOptions.DONOTSAVECHANGES);
        throw e;
    }
    copyAtSize(result, size[0], size[1]);
}

// Whether the result of `config` covers the exported area, with the selection at pos_ui in it:
// the result of every operation that follows the selection. Any other result (a typed size) has
// no place of its own and is fitted to the selection.
function coversExport(config) {
    return config.sizeType === "follow" && config.size instanceof Array && config.size.length === 2
        && config.size[0] > 0 && config.size[1] > 0 && config.pos_ui instanceof Array && config.pos_ui.length === 2
        && config.pos_ui_size instanceof Array && config.pos_ui_size.length === 2;
}

// The part of a `width` x `height` result that belongs on a selection of `selWidth` x
// `selHeight`, [left, top, right, bottom] in the result's own pixels. A result that covers the
// exported area holds the selection at pos_ui, scaled as the result is to the area (an upscale is
// larger); any other result gives the largest centred part of the selection's proportions, so a
// picture is cut to fit, never stretched. Pixvane's result tiles show the same part (its
// ResultSection), so what lands is what the tile showed.
function resultSection(config, selWidth, selHeight, width, height) {
    var left, top, right, bottom;
    var sx = coversExport(config) ? width / config.size[0] : 0;
    var sy = coversExport(config) ? height / config.size[1] : 0;
    if (sx > 0 && Math.abs(sx - sy) <= Math.max(sx, sy) / 100) {
        left = config.pos_ui[0] * sx;
        top = config.pos_ui[1] * sy;
        right = (config.pos_ui[0] + config.pos_ui_size[0]) * sx;
        bottom = (config.pos_ui[1] + config.pos_ui_size[1]) * sy;
    } else {
        var partWidth = width;
        var partHeight = height;
        if (width * selHeight > height * selWidth) {
            partWidth = height * selWidth / selHeight;
        } else {
            partHeight = width * selHeight / selWidth;
        }
        left = (width - partWidth) / 2;
        top = (height - partHeight) / 2;
        right = left + partWidth;
        bottom = top + partHeight;
    }
    var section = [
        Math.max(0, Math.min(width, Math.round(left))),
        Math.max(0, Math.min(height, Math.round(top))),
        Math.max(0, Math.min(width, Math.round(right))),
        Math.max(0, Math.min(height, Math.round(bottom)))
    ];
    if (section[2] <= section[0] || section[3] <= section[1]) {
        fail(PS_CODE.OWN_MESSAGE, "the result picture has no part for the selection");
    }
    return section;
}

// Opens `file` and cuts it to its part for the selection; the picture is left in front, its file
// still open as the document. `config` and `bounds` as for resultSection.
function openResult(file, config, bounds) {
    var result = app.open(file);
    try {
        var width = pixels(result.width);
        var height = pixels(result.height);
        var section = resultSection(config, bounds[2] - bounds[0], bounds[3] - bounds[1], width, height);
        if (section[0] !== 0 || section[1] !== 0 || section[2] !== width || section[3] !== height) {
            result.crop(section);
        }
    } catch (e) {
        result.close(SaveOptions.DONOTSAVECHANGES);
        throw e;
    }
    return result;
}

// An upscaled result holds more pixels than its place in the document: scaled down to the
// selection it would lose what the upscale made. It becomes a document of its own at its full
// size, in front, detached from the export's file (a save must not overwrite the result).
function isEnlarged(config, picture, bounds) {
    return coversExport(config)
        && (pixels(picture.width) > bounds[2] - bounds[0] || pixels(picture.height) > bounds[3] - bounds[1]);
}

function openAsOwnDocument(picture, name) {
    var copy = picture.duplicate(name, false);
    app.activeDocument = picture;
    picture.close(SaveOptions.DONOTSAVECHANGES);
    app.activeDocument = copy;
}

// Copies `picture` (in front) at `width` x `height` and closes it.
function copyAtSize(picture, width, height) {
    try {
        if (pixels(picture.width) !== width || pixels(picture.height) !== height) {
            picture.resizeImage(new UnitValue(width, "px"), new UnitValue(height, "px"), undefined, ResampleMethod.BICUBIC);
        }
        picture.selection.selectAll();
        picture.selection.copy(picture.layers.length > 1);
    } finally {
        picture.close(SaveOptions.DONOTSAVECHANGES);
    }
}

// The user's selection, kept in a temporary channel while a placement selects its own rectangle;
// null when nothing is selected. A designer expects the selection to outlast the layer placed in
// it: the next generation, generate-again among them, reads it again.
function keepSelection(doc) {
    try {
        doc.selection.bounds;
    } catch (e) {
        return null;
    }
    var channel = doc.channels.add();
    // A new channel becomes the targeted one, as in the Channels palette.
    doc.activeChannels = doc.componentChannels;
    channel.name = KEPT_SELECTION_CHANNEL;
    doc.selection.store(channel);
    return channel;
}

function restoreSelection(doc, channel) {
    if (channel === null) {
        doc.selection.deselect();
        return;
    }
    doc.selection.load(channel);
    channel.remove();
}

// Pastes the clipboard into the rectangle `bounds` of `doc` as its top layer. A paste lands above
// the active layer, so the top layer is made active first: no layer of the document covers it.
// The user's selection is the same afterwards.
function placeClipboard(doc, bounds, name) {
    var kept = keepSelection(doc);
    try {
        doc.activeLayer = doc.layers[0];
        doc.selection.select([[bounds[0], bounds[1]], [bounds[2], bounds[1]], [bounds[2], bounds[3]], [bounds[0], bounds[3]]]);
        var layer = doc.paste(true);
        layer.name = name;
        // Paste Into centres the clipboard on the selection: a picture of the selection's size lands
        // on it exactly. Should its pixels sit elsewhere, they are moved, as long as their bounds
        // show the whole picture (transparent edges would shrink them).
        var placed = layer.bounds;
        var left = pixels(placed[0]);
        var top = pixels(placed[1]);
        if ((left !== bounds[0] || top !== bounds[1]) && pixels(placed[2]) - left === bounds[2] - bounds[0]
                && pixels(placed[3]) - top === bounds[3] - bounds[1]) {
            layer.translate(new UnitValue(bounds[0] - left, "px"), new UnitValue(bounds[1] - top, "px"));
        }
    } finally {
        restoreSelection(doc, kept);
    }
}

// Whether `config` describes an expand result: the expand editor's geometry of the picture in its
// frame ("extra_data" offset and scale) and the size the engine made ("size_expend").
function isExpandConfig(config) {
    var extra = config.extra_data;
    return extra !== null && typeof extra === "object" && typeof extra.scale === "number" && extra.scale > 0
        && extra.offset instanceof Array && extra.offset.length === 2 && config.size_expend instanceof Array
        && config.size_expend.length === 2 && typeof config.zoom === "number" && config.zoom > 0
        && config.size.length === 2 && config.pos_ui.length === 2;
}

// The expand frame in document pixels [left, top, right, bottom] for a result picture of
// `width` x `height`. The editor measured the frame in its output pixels ("frame") and recorded
// the picture's offset from the frame's centre there; `scale` turns output pixels into the
// picture's own. The picture is the exported area, whose corner lies pos_ui before the
// selection's. The result is whole engine pixels cut from a canvas padded to a multiple of 8
// (size_expend): at a large scale its rounding alone would move an edge by more than a pixel, so
// the frame's own size sizes the layer. A record without it (an older history) takes the size from
// the result, `zoom` being the engine's pixels per output pixel (times "fixScale" in the result
// file). Each edge is rounded on its own, so none lies more than half a pixel from where it
// belongs.
function expandFrame(config, width, height) {
    var extra = config.extra_data;
    var centreX = config.bounds[0] - config.pos_ui[0] + config.size[0] / 2 + extra.offset[0] * extra.scale;
    var centreY = config.bounds[1] - config.pos_ui[1] + config.size[1] / 2 + extra.offset[1] * extra.scale;
    var frameWidth, frameHeight;
    if (extra.frame instanceof Array && extra.frame.length === 2 && extra.frame[0] > 0 && extra.frame[1] > 0) {
        frameWidth = extra.frame[0] * extra.scale;
        frameHeight = extra.frame[1] * extra.scale;
    } else {
        var fixScale = typeof extra.fixScale === "number" && extra.fixScale >= 1 ? extra.fixScale : 1;
        var perPixel = extra.scale / (config.zoom * fixScale);
        frameWidth = width * perPixel;
        frameHeight = height * perPixel;
    }
    var left = Math.round(centreX - frameWidth / 2);
    var top = Math.round(centreY - frameHeight / 2);
    var right = Math.max(left + 1, Math.round(centreX + frameWidth / 2));
    var bottom = Math.max(top + 1, Math.round(centreY + frameHeight / 2));
    return [left, top, right, bottom];
}

// Grows the canvas of `doc` until `frame` lies on it, keeping the picture where it was on the
// canvas; answers the frame in the grown canvas' pixels.
function growCanvasFor(doc, frame) {
    var width = pixels(doc.width);
    var height = pixels(doc.height);
    var left = Math.max(0, -frame[0]);
    var top = Math.max(0, -frame[1]);
    var right = Math.max(0, frame[2] - width);
    var bottom = Math.max(0, frame[3] - height);
    if (right > 0 || bottom > 0) {
        doc.resizeCanvas(new UnitValue(width + right, "px"), new UnitValue(height + bottom, "px"), AnchorPosition.TOPLEFT);
    }
    if (left > 0 || top > 0) {
        doc.resizeCanvas(new UnitValue(width + right + left, "px"), new UnitValue(height + bottom + top, "px"),
            AnchorPosition.BOTTOMRIGHT);
    }
    return [frame[0] + left, frame[1] + top, frame[2] + left, frame[3] + top];
}

// Places the result picture as a new layer over the selection of the export it was made for, in
// the document that export came from; that document is left in front. A result made without a
// selection (text to picture) goes into the selection of the document in front. An upscaled
// result opens as a document of its own. An expand result is larger than what was exported: it
// covers its frame, and the canvas grows where the frame reaches past it.
function RunPushImage() {
    runCommand(PIXVANE_PARAMS, function (params) {
        var configText = readTextFile(params.output_folder + params.config_file_name);
        if (configText === null) {
            fail(PS_CODE.OWN_MESSAGE, "the selection geometry is missing");
        }
        var config = JSON.parse(configText);
        var resultFile = new File(params.output_folder + params.ai_file_name);
        if (!resultFile.exists) {
            fail(PS_CODE.OWN_MESSAGE, "the result picture is missing");
        }
        var name = "Pixvane " + params.pid;
        var doc;
        if (isExpandConfig(config)) {
            doc = exportedDocument(params);
            app.activeDocument = doc;
            var frame = null;
            copyPictureSizedBy(resultFile, function (width, height) {
                frame = expandFrame(config, width, height);
                return [frame[2] - frame[0], frame[3] - frame[1]];
            });
            app.activeDocument = doc;
            placeClipboard(doc, growCanvasFor(doc, frame), name);
            return;
        }
        var bounds = config.bounds;
        if (!(bounds instanceof Array) || bounds.length !== 4) {
            doc = activeDocumentOrFail();
            bounds = selectionBounds(doc);
        }
        var picture = openResult(resultFile, config, bounds);
        if (isEnlarged(config, picture, bounds)) {
            openAsOwnDocument(picture, name);
            return;
        }
        try {
            if (!doc) {
                doc = exportedDocument(params);
            }
        } catch (e) {
            picture.close(SaveOptions.DONOTSAVECHANGES);
            throw e;
        }
        // resultSection cut it to the selection's proportions: this scaling stretches nothing.
        copyAtSize(picture, bounds[2] - bounds[0], bounds[3] - bounds[1]);
        app.activeDocument = doc;
        placeClipboard(doc, bounds, name);
    });
}
