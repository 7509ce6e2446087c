// Compiles a Kaitai Struct description to Python with the compiler npm
// publishes (a library without a command), writing each file it gives into
// a folder.
//   node compile_ksy.cjs DESCRIPTION.ksy OUTPUT_FOLDER
"use strict";
const fs = require("fs");
const path = require("path");
const yaml = require("js-yaml");
const KaitaiStructCompiler = require("kaitai-struct-compiler");

const [description, output] = process.argv.slice(2);
if (!description || !output) {
  console.error("usage: node compile_ksy.cjs DESCRIPTION.ksy OUTPUT_FOLDER");
  process.exit(2);
}
const compiler = new KaitaiStructCompiler();
const ksy = yaml.load(fs.readFileSync(description, "utf8"));
compiler
  .compile("python", ksy, null, false)
  .then((files) => {
    fs.mkdirSync(output, { recursive: true });
    for (const [name, text] of Object.entries(files)) {
      fs.writeFileSync(path.join(output, name), text);
      console.log(`kaitai-struct-compiler ${compiler.version}: ${description} -> ${name}`);
    }
  })
  .catch((error) => {
    console.error(`kaitai-struct-compiler ${compiler.version}: ${description}: ${error}`);
    process.exit(1);
  });
