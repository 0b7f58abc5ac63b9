// Checks that script files parse as ES3, the language of Photoshop's ExtendScript engine: no let,
// const, arrow functions, template strings, getters or setters, no trailing comma in an object or
// array literal, no reserved word as a name. Each file is read as ExtendScript's preprocessor
// hands it to the engine: `#include` (or `//@include`) pastes the named file in place, and the
// other directives (#target, #includepath, ...) are dropped. The library's "${key}" placeholders
// are filled with a number, as the program fills them before sending.
//
//   node es3_syntax_check.js <folder holding the acorn module> <file>...
"use strict";

const fs = require("fs");
const path = require("path");

const acorn = require(path.join(process.argv[2], "acorn"));
const directive = /^\s*(?:#|\/\/@)(include|includepath|target|targetengine|script|strict|engine)\b\s*(.*)$/;

// The text the engine compiles, and for each of its lines the file and line it came from.
function preprocess(file, depth) {
    if (depth > 16) {
        throw new Error(file + ": includes nest too deep");
    }
    const lines = fs.readFileSync(file, "utf8").split("\n");
    const out = [];
    const origin = [];
    lines.forEach((text, index) => {
        const match = directive.exec(text.replace(/\r$/, ""));
        if (!match) {
            out.push(text.replace(/\$\{[A-Za-z_][A-Za-z0-9_]*\}/g, "0"));
            origin.push(file + ":" + (index + 1));
            return;
        }
        if (match[1] === "include") {
            const name = match[2].trim().replace(/^["']|["'];?$/g, "");
            const included = path.isAbsolute(name) ? name : path.join(path.dirname(file), name);
            if (!fs.existsSync(included)) {
                throw new Error(file + ":" + (index + 1) + ": #include \"" + name + "\" names no file");
            }
            const pasted = preprocess(included, depth + 1);
            out.push(...pasted.lines);
            origin.push(...pasted.origin);
            return;
        }
        out.push("");
        origin.push(file + ":" + (index + 1));
    });
    return { lines: out, origin: origin };
}

function check(file) {
    const text = preprocess(file, 0);
    const source = text.lines.join("\n");
    const where = (offset) => {
        const line = source.slice(0, offset).split("\n").length;
        return text.origin[line - 1] || file;
    };
    const tokens = [];
    try {
        acorn.parse(source, {
            ecmaVersion: 3,
            allowReserved: "never",
            sourceType: "script",
            onToken: tokens,
        });
    } catch (error) {
        const at = error.pos === undefined ? file : where(error.pos);
        return [at + ": " + error.message.replace(/ \(\d+:\d+\)$/, "")];
    }
    // ES3 reads "[a, b,]" as three elements in some engines and two in others: refuse it.
    const problems = [];
    for (let i = 0; i + 1 < tokens.length; i++) {
        if (tokens[i].type.label === "," && tokens[i + 1].type.label === "]") {
            problems.push(where(tokens[i].start) + ": trailing comma in an array literal");
        }
    }
    return problems;
}

let failed = false;
for (const file of process.argv.slice(3)) {
    const problems = check(file);
    for (const problem of problems) {
        console.error(problem);
    }
    failed = failed || problems.length > 0;
    console.log((problems.length ? "FAIL " : "ok   ") + file);
}
process.exit(failed ? 1 : 0);
