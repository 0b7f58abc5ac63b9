// Runs one command and answers Pixvane through the callback file. Pixvane polls that file and
// takes only an answer that carries the tag of the command it sent, so the tag is always written.

function writeCallback(params, code, message) {
    var answer = { code: code, msg: message, callback_tag: params.callback_tag };
    writeTextFile(params.output_folder + params.callback_file_name, JSON.stringify(answer));
}

// The user's ruler unit and dialog mode are restored before the answer is written: Pixvane may
// send its next command as soon as it reads the answer.
function runCommand(params, command) {
    var code = PS_CODE.SUCCESS;
    var message = "success";
    var savedUnits = app.preferences.rulerUnits;
    var savedDialogs = app.displayDialogs;
    app.preferences.rulerUnits = Units.PIXELS;
    app.displayDialogs = DialogModes.NO;
    try {
        ensureFolder(params.output_folder);
        command(params);
    } catch (e) {
        code = e instanceof PsFailure ? e.code : PS_CODE.OWN_MESSAGE;
        message = e instanceof PsFailure ? e.message : String(e.message || e);
    } finally {
        app.preferences.rulerUnits = savedUnits;
        app.displayDialogs = savedDialogs;
    }
    writeCallback(params, code, message);
}
