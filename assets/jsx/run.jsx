// Runs one command and answers Pixvane through the callback file. Pixvane polls that file and
// takes only an answer that carries the tag of the command it sent, so the tag is always written.

function writeCallback(params, code, message) {
    var answer = { code: code, msg: message, callback_tag: params.callback_tag };
    writeTextFile(params.output_folder + params.callback_file_name, JSON.stringify(answer));
}

function runCommand(params, command) {
    var savedUnits = app.preferences.rulerUnits;
    var savedDialogs = app.displayDialogs;
    app.preferences.rulerUnits = Units.PIXELS;
    app.displayDialogs = DialogModes.NO;
    try {
        ensureFolder(params.output_folder);
        command(params);
        writeCallback(params, PS_CODE.SUCCESS, "success");
    } catch (e) {
        if (e instanceof PsFailure) {
            writeCallback(params, e.code, e.message);
        } else {
            writeCallback(params, PS_CODE.OWN_MESSAGE, String(e.message || e));
        }
    } finally {
        app.preferences.rulerUnits = savedUnits;
        app.displayDialogs = savedDialogs;
    }
}
