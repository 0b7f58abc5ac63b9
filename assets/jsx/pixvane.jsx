// The commands Pixvane sends: read the selection's geometry, export the selection's picture and
// mask, and place a result picture as a new layer at the selection.

function documentZoom() {
    try {
        var ref = new ActionReference();
        ref.putProperty(charIDToTypeID("Prpr"), stringIDToTypeID("zoom"));
        ref.putEnumerated(charIDToTypeID("Dcmn"), charIDToTypeID("Ordn"), charIDToTypeID("Trgt"));
        return executeActionGet(ref).getUnitDoubleValue(stringIDToTypeID("zoom"));
    } catch (e) {
        return 1;
    }
}

// The geometry that config.json holds, in the key order Pixvane reads.
function selectionConfig(doc, params) {
    var bounds = selectionBounds(doc);
    var docWidth = pixels(doc.width);
    var docHeight = pixels(doc.height);
    var area = paddedBounds(bounds, params.padding, docWidth, docHeight);
    var width = area[2] - area[0];
    var height = area[3] - area[1];
    var zoom = documentZoom();
    var follow = params.is_follow_size === 1;
    return {
        type: "selection",
        sizeType: follow ? "follow" : "input",
        padding: params.padding,
        zoom: zoom,
        canvas_zoom: zoom,
        canvas_horizontal: 0,
        canvas_vertical: 0,
        bounds: bounds,
        doc_size: [docWidth, docHeight],
        size: [width, height],
        size_ai: follow ? [width, height] : params.input_size,
        size_expend: [],
        size_expend_ori: [],
        pos_ui: [area[0] * zoom, area[1] * zoom],
        pos_ui_size: [width * zoom, height * zoom],
        pos_center: [(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2],
        pos_lt: [bounds[0], bounds[1]],
        pos_rb: [bounds[2], bounds[3]],
        extra_data: { pid: params.pid, operation: params.type, amplify: params.amplify }
    };
}

function RunGetSelectionConfig() {
    runCommand(PIXVANE_PARAMS, function (params) {
        var doc = activeDocumentOrFail();
        var config = selectionConfig(doc, params);
        writeTextFile(params.output_folder + params.config_file_name, JSON.stringify(config));
    });
}

// Saves the padded selection area of the visible picture as PNG, and the selection inside that
// area as a grey-scale JPEG mask (white selected, black not).
function RunGetImage() {
    runCommand(PIXVANE_PARAMS, function (params) {
        var doc = activeDocumentOrFail();
        var config = selectionConfig(doc, params);
        writeTextFile(params.output_folder + params.config_file_name, JSON.stringify(config));
        var area = paddedBounds(config.bounds, params.padding, config.doc_size[0], config.doc_size[1]);

        // The selection travels to the copies through a channel of the original document.
        var channel = doc.channels.add();
        channel.name = "pixvane_selection";
        doc.selection.store(channel);
        try {
            var picture = doc.duplicate("pixvane_picture", true);
            try {
                picture.crop(area);
                var png = new PNGSaveOptions();
                picture.saveAs(new File(params.output_folder + params.origin_file_name), png, true, Extension.LOWERCASE);
            } finally {
                picture.close(SaveOptions.DONOTSAVECHANGES);
            }

            var mask = doc.duplicate("pixvane_mask", false);
            try {
                mask.selection.selectAll();
                mask.artLayers.add();
                var black = new SolidColor();
                black.rgb.red = black.rgb.green = black.rgb.blue = 0;
                var white = new SolidColor();
                white.rgb.red = white.rgb.green = white.rgb.blue = 255;
                mask.selection.fill(black);
                mask.selection.load(mask.channels.getByName("pixvane_selection"));
                mask.selection.fill(white);
                mask.selection.deselect();
                mask.flatten();
                mask.crop(area);
                mask.changeMode(ChangeMode.GRAYSCALE);
                var jpeg = new JPEGSaveOptions();
                jpeg.quality = 12;
                mask.saveAs(new File(params.output_folder + params.mask_file_name), jpeg, true, Extension.LOWERCASE);
            } finally {
                mask.close(SaveOptions.DONOTSAVECHANGES);
            }
        } finally {
            doc.selection.load(channel);
            channel.remove();
        }
    });
}

// Places the result picture as a new layer over the selection recorded by the last getConfig.
function RunPushImage() {
    runCommand(PIXVANE_PARAMS, function (params) {
        var doc = activeDocumentOrFail();
        var configText = readTextFile(params.output_folder + params.config_file_name);
        if (configText === null) {
            fail(PS_CODE.OWN_MESSAGE, "the selection geometry is missing");
        }
        var config = JSON.parse(configText);
        var resultFile = new File(params.output_folder + params.ai_file_name);
        if (!resultFile.exists) {
            fail(PS_CODE.OWN_MESSAGE, "the result picture is missing");
        }
        var bounds = config.bounds;

        var result = app.open(resultFile);
        try {
            result.selection.selectAll();
            if (result.layers.length > 1) {
                result.selection.copy(true);
            } else {
                result.selection.copy();
            }
        } finally {
            result.close(SaveOptions.DONOTSAVECHANGES);
        }

        app.activeDocument = doc;
        doc.selection.select([[bounds[0], bounds[1]], [bounds[2], bounds[1]], [bounds[2], bounds[3]], [bounds[0], bounds[3]]]);
        var layer = doc.paste(true);
        layer.name = "Pixvane " + params.pid;
        doc.selection.deselect();
    });
}
