// Stand-ins for what Tiled gives an extension's script (the `tiled` module's
// registerTilesetFormat, BinaryFile, Image and Tileset), as far as the
// Brackenfold Tileset extension uses them and as Tiled's own behave: the
// Debian 13 stage runs the extension in Tiled itself
// (scripts/tiled_check.sh). Loading the extension here gives its format
// object, as Tiled registers it, and the reader and writer it exports to
// Node.
import { closeSync, fstatSync, openSync, readSync, renameSync, rmSync, writeSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

// Tiled's BinaryFile: reads from an open file; writes to a new file beside
// the target, put in its place by commit(), as Qt's QSaveFile does, and
// dropped by close() without a commit. Counts the bytes it reads; a test
// sets failWrites to have writes fail, as on a full disk.
export class BinaryFile {
  static ReadOnly = 1;
  static WriteOnly = 2;
  static bytesRead = 0;
  static failWrites = false;

  constructor(filePath, mode = BinaryFile.ReadOnly) {
    this.filePath = filePath;
    this.mode = mode;
    this.pos = 0;
    try {
      if (mode === BinaryFile.ReadOnly) {
        this.fd = openSync(filePath, "r");
        this.size = fstatSync(this.fd).size;
      } else {
        this.target = path.resolve(filePath);
        this.temporary = `${this.target}.${process.pid}-${Math.random().toString(36).slice(2)}`;
        this.fd = openSync(this.temporary, "wx");
      }
    } catch (error) {
      throw new Error(`Unable to open file '${filePath}': ${error.code}`);
    }
  }

  read(size) {
    const wanted = Math.max(0, Math.min(size, this.size - this.pos));
    const buffer = Buffer.alloc(wanted);
    const got = wanted === 0 ? 0 : readSync(this.fd, buffer, 0, wanted, this.pos);
    this.pos += got;
    BinaryFile.bytesRead += got;
    return buffer.buffer.slice(buffer.byteOffset, buffer.byteOffset + got);
  }

  readAll() {
    return this.read(this.size - this.pos);
  }

  write(data) {
    if (!(data instanceof ArrayBuffer)) throw new TypeError("BinaryFile.write takes an ArrayBuffer");
    if (BinaryFile.failWrites) throw new Error("No space left on device");
    writeSync(this.fd, new Uint8Array(data));
  }

  commit() {
    closeSync(this.fd);
    this.fd = undefined;
    renameSync(this.temporary, this.target);
  }

  close() {
    if (this.fd === undefined) return;
    closeSync(this.fd);
    this.fd = undefined;
    if (this.temporary) rmSync(this.temporary, { force: true });
  }
}

// Tiled's Image, for the two formats the extension meets: built from raw
// RGBA bytes, or loaded from a file, which here is a picture a test put in
// Image.files under that name ({ width, height, data } of RGBA bytes; any
// other name loads nothing, as a file Qt cannot read). pixel() answers ARGB,
// as QImage's does.
export class Image {
  static Format_Invalid = 0;
  static Format_ARGB32 = 5;
  static Format_RGBA8888 = 17;
  static files = new Map();

  constructor(...args) {
    this.width = 0;
    this.height = 0;
    this.format = Image.Format_Invalid;
    this.data = new Uint8Array(0);
    if (typeof args[0] === "string") {
      const picture = Image.files.get(args[0]);
      if (picture !== undefined) this.adopt(new Uint8Array(picture.data), picture.width, picture.height);
    } else if (args[0] instanceof ArrayBuffer) {
      const [data, width, height, format] = args;
      if (args.length !== 4 || format !== Image.Format_RGBA8888 || data.byteLength < width * height * 4) {
        throw new Error("the stand-in Image takes (data, width, height, Image.Format_RGBA8888)");
      }
      // Tiled keeps a copy of the bytes.
      this.adopt(new Uint8Array(data.slice(0, width * height * 4)), width, height);
    } else if (args.length !== 0) {
      throw new Error("the stand-in Image takes raw RGBA bytes or a file name");
    }
  }

  adopt(data, width, height) {
    this.data = data;
    this.width = width;
    this.height = height;
    this.format = Image.Format_RGBA8888;
  }

  pixel(x, y) {
    const at = (y * this.width + x) * 4, d = this.data;
    return ((d[at + 3] << 24) | (d[at] << 16) | (d[at + 1] << 8) | d[at + 2]) >>> 0;
  }
}

// What scripts see of an unset colour: an object that reads "#000000".
const UNSET_COLOUR = Object.freeze({ toString: () => "#000000" });

// Tiled's Tileset: an image tileset's parameters, its image and its custom
// properties. Its tiles are not for the extension to touch: Tiled aborts
// when a tileset whose tiles a script touched is then written through a
// scripted format.
export class Tileset {
  constructor(name = "") {
    this.name = name;
    this.tileWidth = 0;
    this.tileHeight = 0;
    this.margin = 0;
    this.tileSpacing = 0;
    this.transparentColor = UNSET_COLOUR;
    this.isCollection = false;
    this.collection = false;
    this.image = "";
    this.loadedImage = null;
    this.custom = new Map();
  }

  setTileSize(width, height) {
    this.tileWidth = width;
    this.tileHeight = height;
  }

  loadFromImage(image, source = "") {
    if (!(image instanceof Image)) throw new Error("Argument 0 is undefined or the wrong type");
    this.loadedImage = image;
    this.image = source;
  }

  get imageWidth() {
    return this.loadedImage ? this.loadedImage.width : 0;
  }

  get imageHeight() {
    return this.loadedImage ? this.loadedImage.height : 0;
  }

  // Tiled's columns and rows of tiles over the image.
  get tileCount() {
    if (!this.loadedImage || this.tileWidth <= 0) return 0;
    return Math.floor(this.imageWidth / this.tileWidth) * Math.floor(this.imageHeight / this.tileHeight);
  }

  get tiles() {
    throw new Error("the extension touched tileset.tiles: Tiled aborts when it then writes the tileset");
  }

  property(name) {
    return this.custom.get(name);
  }

  setProperty(name, value) {
    this.custom.set(name, value);
  }
}

// Loads the extension as Tiled does, with the stand-ins as its globals:
// { format, api }, the format it registered under the short name "tst"
// and what it exports to Node.
export function loadExtension(file) {
  const formats = new Map();
  globalThis.tiled = {
    registerTilesetFormat(shortName, format) {
      formats.set(shortName, format);
    },
  };
  Object.assign(globalThis, { BinaryFile, Image, Tileset });
  const api = createRequire(import.meta.url)(file);
  return { format: formats.get("tst"), api };
}
