// JSON for ExtendScript, which has no JSON object of its own. Parsing never evaluates the text:
// the callback and geometry files are read by Pixvane, and config.json is read back by pushImage.
// A declared function, so ps.jsx can tell whether this file was included.
function installJson() {
    if (typeof JSON !== "object") {
        JSON = {};
    }

    function pad4(n) {
        var s = n.toString(16);
        while (s.length < 4) {
            s = "0" + s;
        }
        return s;
    }

    function quote(text) {
        var out = "\"";
        for (var i = 0; i < text.length; i++) {
            var c = text.charAt(i);
            var code = text.charCodeAt(i);
            if (c === "\"" || c === "\\") {
                out += "\\" + c;
            } else if (c === "\n") {
                out += "\\n";
            } else if (c === "\r") {
                out += "\\r";
            } else if (c === "\t") {
                out += "\\t";
            } else if (code < 0x20 || code === 0x2028 || code === 0x2029) {
                out += "\\u" + pad4(code);
            } else {
                out += c;
            }
        }
        return out + "\"";
    }

    function write(value) {
        if (value === null || value === undefined) {
            return "null";
        }
        if (typeof value === "number") {
            return isFinite(value) ? String(value) : "null";
        }
        if (typeof value === "boolean") {
            return value ? "true" : "false";
        }
        if (typeof value === "string") {
            return quote(value);
        }
        if (value instanceof Array) {
            var items = [];
            for (var i = 0; i < value.length; i++) {
                items.push(write(value[i]));
            }
            return "[" + items.join(",") + "]";
        }
        var members = [];
        for (var key in value) {
            if (value.hasOwnProperty(key) && typeof value[key] !== "function") {
                members.push(quote(key) + ":" + write(value[key]));
            }
        }
        return "{" + members.join(",") + "}";
    }

    function Parser(text) {
        this.text = text;
        this.at = 0;
    }

    Parser.prototype.fail = function (what) {
        throw new Error("JSON: " + what + " at " + this.at);
    };

    Parser.prototype.blank = function () {
        while (this.at < this.text.length && " \t\r\n".indexOf(this.text.charAt(this.at)) >= 0) {
            this.at++;
        }
    };

    Parser.prototype.value = function () {
        this.blank();
        var c = this.text.charAt(this.at);
        if (c === "{") {
            return this.object();
        }
        if (c === "[") {
            return this.array();
        }
        if (c === "\"") {
            return this.string();
        }
        if (c === "-" || (c >= "0" && c <= "9")) {
            return this.number();
        }
        var words = { "true": true, "false": false, "null": null };
        for (var word in words) {
            if (this.text.substr(this.at, word.length) === word) {
                this.at += word.length;
                return words[word];
            }
        }
        return this.fail("unexpected character");
    };

    Parser.prototype.number = function () {
        var match = /^-?\d+(\.\d+)?([eE][+\-]?\d+)?/.exec(this.text.substr(this.at));
        if (!match) {
            this.fail("bad number");
        }
        this.at += match[0].length;
        return parseFloat(match[0]);
    };

    Parser.prototype.string = function () {
        var out = "";
        this.at++;
        while (this.at < this.text.length) {
            var c = this.text.charAt(this.at++);
            if (c === "\"") {
                return out;
            }
            if (c !== "\\") {
                out += c;
                continue;
            }
            var e = this.text.charAt(this.at++);
            var simple = { "\"": "\"", "\\": "\\", "/": "/", "b": "\b", "f": "\f", "n": "\n", "r": "\r", "t": "\t" };
            if (simple.hasOwnProperty(e)) {
                out += simple[e];
            } else if (e === "u") {
                out += String.fromCharCode(parseInt(this.text.substr(this.at, 4), 16));
                this.at += 4;
            } else {
                this.fail("bad escape");
            }
        }
        return this.fail("unterminated string");
    };

    Parser.prototype.array = function () {
        var out = [];
        this.at++;
        this.blank();
        if (this.text.charAt(this.at) === "]") {
            this.at++;
            return out;
        }
        for (;;) {
            out.push(this.value());
            this.blank();
            var c = this.text.charAt(this.at++);
            if (c === "]") {
                return out;
            }
            if (c !== ",") {
                this.fail("expected , or ]");
            }
        }
    };

    Parser.prototype.object = function () {
        var out = {};
        this.at++;
        this.blank();
        if (this.text.charAt(this.at) === "}") {
            this.at++;
            return out;
        }
        for (;;) {
            this.blank();
            if (this.text.charAt(this.at) !== "\"") {
                this.fail("expected a key");
            }
            var key = this.string();
            this.blank();
            if (this.text.charAt(this.at++) !== ":") {
                this.fail("expected :");
            }
            out[key] = this.value();
            this.blank();
            var c = this.text.charAt(this.at++);
            if (c === "}") {
                return out;
            }
            if (c !== ",") {
                this.fail("expected , or }");
            }
        }
    };

    if (typeof JSON.stringify !== "function") {
        JSON.stringify = function (value) {
            return write(value);
        };
    }
    if (typeof JSON.parse !== "function") {
        JSON.parse = function (text) {
            var parser = new Parser(String(text));
            var value = parser.value();
            parser.blank();
            if (parser.at !== parser.text.length) {
                parser.fail("trailing text");
            }
            return value;
        };
    }
}

installJson();
