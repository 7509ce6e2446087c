// The package's API, shared by its ES module, its CommonJS module, its IIFE
// and the viewer page: tilesetApi(createModule) over the WebAssembly module
// emscripten's factory makes. Nothing happens until init() (or an async call)
// loads the module; there is no top-level await.
function tilesetApi(createModule) {
  "use strict";
  const Event = { needMore: 0, header: 1, strip: 2, done: 3, failed: 4 };
  const MESSAGE_BYTES = 1024;
  const BLOB_CHUNK = 4 << 20;  // bytes read from a Blob at a time

  // A decoding failure: `code` says which, stably; the message says why.
  class TilesetError extends Error {
    constructor(code, message) {
      super(message);
      this.name = "TilesetError";
      this.code = code;
    }
  }

  function badInput(what, accepts) {
    const error = new TypeError(`${what} takes ${accepts}`);
    error.code = "BAD_INPUT";
    return error;
  }

  let wasm = null;
  let loading = null;

  // Loads the WebAssembly once, however many callers ask; a failed load may
  // be asked for again.
  function init() {
    if (loading === null) {
      loading = Promise.resolve()
        .then(() => createModule())
        .then((module) => {
          wasm = module;
        });
      loading.catch(() => {
        loading = null;
      });
    }
    return loading;
  }

  function loaded(what) {
    if (wasm === null) throw new Error(`brackenfold-tileset: await init() before calling ${what}`);
    return wasm;
  }

  const BYTES = "the file's bytes: a Uint8Array or another ArrayBufferView, or an ArrayBuffer";
  function tag(value) {
    return Object.prototype.toString.call(value);
  }
  // The bytes a view or buffer holds: exactly its byteOffset and byteLength.
  function bytesOf(input, what, accepts = BYTES) {
    if (tag(input) === "[object ArrayBuffer]" || tag(input) === "[object SharedArrayBuffer]") {
      return new Uint8Array(input);
    }
    if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
    throw badInput(what, accepts);
  }
  function isBlob(input) {
    return typeof Blob !== "undefined" && input instanceof Blob;
  }

  // One decoding in WebAssembly's memory: the core's streaming decoder, fed
  // straight into its own memory.
  class Decoding {
    constructor(module) {
      this.m = module;
      this.d = module._tst_new();
      this.text = this.d === 0 ? 0 : module._malloc(MESSAGE_BYTES + 28);
      if (this.text === 0) {
        if (this.d !== 0) module._tst_delete(this.d);
        throw new TilesetError("OUT_OF_MEMORY", "not enough memory to decode the tileset");
      }
      this.chunk = new Uint8Array(0);
      this.at = 0;
      this.info = null;
    }
    feed(chunk) {
      this.chunk = chunk;
      this.at = 0;
    }
    end() {
      this.m._tst_end(this.d);
    }
    // The next event, taking bytes from the chunk at hand; needMore when
    // they are all taken.
    next() {
      const m = this.m;
      for (;;) {
        const event = m._tst_next(this.d);
        if (event !== Event.needMore) {
          if (event === Event.header) this.readInfo();
          return event;
        }
        const count = Math.min(m._tst_room_left(this.d), this.chunk.length - this.at);
        if (count === 0) return Event.needMore;
        m.HEAPU8.set(this.chunk.subarray(this.at, this.at + count), m._tst_room(this.d));
        m._tst_received(this.d, count);
        this.at += count;
      }
    }
    // The event `event` stands for once the input has no more to give:
    // after "need more" the input ends and the decoder finishes; a failure
    // is thrown.
    settled(event) {
      if (event === Event.needMore) {
        this.end();
        event = this.next();
      }
      if (event === Event.failed) throw this.failure();
      return event;
    }
    readInfo() {
      const m = this.m, at = this.text + MESSAGE_BYTES;
      m._tst_info(this.d, at);
      const [width, height, tileSize, tileCount, tileType, stripBytes, strips] =
        new Int32Array(m.HEAPU8.buffer, at, 7);
      this.info = { width, height, tileSize, tileType, tileCount };
      // The bytes any input can show of this picture: no more are read.
      this.usefulBytes = 6 + stripBytes * strips;
    }
    // The strip just decoded, copied into `target` from byte `offset`.
    stripInto(target, offset) {
      const m = this.m, { width, tileSize } = this.info;
      const lines = m._tst_strip(this.d);
      target.set(m.HEAPU8.subarray(lines, lines + width * tileSize * 4), offset);
    }
    firstLine() {
      return this.m._tst_strip_first_line(this.d);
    }
    failure() {
      this.m._tst_status(this.d, this.text, MESSAGE_BYTES);
      return errorFrom(this.m.UTF8ToString(this.text));
    }
    close() {
      this.m._free(this.text);
      this.m._tst_delete(this.d);
    }
  }

  // "CODE\tmessage", as the WebAssembly reports a status.
  function errorFrom(report) {
    const tab = report.indexOf("\t");
    return new TilesetError(report.slice(0, tab), report.slice(tab + 1));
  }

  function newPicture(info) {
    return { ...info, data: new Uint8ClampedArray(info.width * info.height * 4) };
  }

  /** The whole picture of a tileset's bytes, at once; after init(). */
  function decodeTileset(input) {
    const module = loaded("decodeTileset");
    const bytes = bytesOf(input, "decodeTileset");
    const decoding = new Decoding(module);
    try {
      decoding.feed(bytes);
      let picture = null;
      for (;;) {
        const event = decoding.settled(decoding.next());
        if (event === Event.done) return picture;
        if (event === Event.header) picture = newPicture(decoding.info);
        else decoding.stripInto(picture.data, decoding.firstLine() * picture.width * 4);
      }
    } finally {
      decoding.close();
    }
  }

  // A Blob's bytes from `start` to `end`, or READ_FAILED with the reason.
  async function readSlice(blob, start, end) {
    try {
      return new Uint8Array(await blob.slice(start, end).arrayBuffer());
    } catch (error) {
      throw new TilesetError("READ_FAILED", `cannot be read: ${error && error.message ? error.message : error}`);
    }
  }

  // The header and strip events of decoding `input`: bytes, or a Blob of
  // which only the bytes the picture can use are read. The decoding is
  // closed when the caller stops.
  async function* eventsOf(input, what) {
    await init();
    const blob = isBlob(input);
    const bytes = blob ? null : bytesOf(input, what, BYTES + ", a Blob or a File");
    const decoding = new Decoding(wasm);
    try {
      let read = 0;  // of a Blob: the bytes read so far
      if (!blob) decoding.feed(bytes);
      for (;;) {
        const event = decoding.next();
        if (event === Event.needMore && blob) {
          // Only the bytes the picture can show: never past them.
          const wanted = Math.min(input.size, decoding.info ? decoding.usefulBytes : 6);
          if (read < wanted) {
            const end = Math.min(wanted, read + BLOB_CHUNK);
            decoding.feed(await readSlice(input, read, end));
            read = end;
            continue;
          }
        }
        const settled = decoding.settled(event);
        if (settled === Event.done) return;
        yield [settled, decoding];
      }
    } finally {
      decoding.close();
    }
  }

  /** Each strip (one row of tiles) of a tileset as it is decoded. */
  async function* decodeTilesetStrips(input) {
    for await (const [event, decoding] of eventsOf(input, "decodeTilesetStrips")) {
      if (event !== Event.strip) continue;
      const { width, tileSize } = decoding.info;
      const data = new Uint8ClampedArray(width * tileSize * 4);
      decoding.stripInto(data, 0);
      yield { ...decoding.info, y: decoding.firstLine(), lines: tileSize, data };
    }
  }

  /** The whole picture, initialising by itself; also from a Blob or File,
   * of which only the bytes the picture can use are read. */
  async function decodeTilesetAsync(input) {
    await init();
    if (!isBlob(input)) return decodeTileset(input);
    let picture = null;
    for await (const [event, decoding] of eventsOf(input, "decodeTilesetAsync")) {
      // Each strip straight into the picture: no copy of its own.
      if (event === Event.header) picture = newPicture(decoding.info);
      else decoding.stripInto(picture.data, decoding.firstLine() * picture.width * 4);
    }
    return picture;
  }

  /** A tileset file of a picture; after init(). */
  function encodeTileset(picture, options = {}) {
    const m = loaded("encodeTileset");
    const accepts = "a picture: { width, height, data } with width * height * 4 RGBA bytes";
    if (picture === null || typeof picture !== "object") throw badInput("encodeTileset", accepts);
    const { width, height } = picture;
    if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0) {
      throw badInput("encodeTileset", accepts);
    }
    const data = bytesOf(picture.data, "encodeTileset", accepts);
    if (data.length < width * height * 4) throw badInput("encodeTileset", accepts);
    const number = (value) => (value === undefined ? 0 : Number.isInteger(value) ? value : -1);
    const tileType = number(options.tileType), tileCount = number(options.tileCount);
    const alphaCutoff = number(options.alphaCutoff);
    if (tileType < 0 || tileCount < 0 || alphaCutoff < 0 || alphaCutoff > 255) {
      throw badInput("encodeTileset", "options { tileType, tileCount, alphaCutoff } as whole numbers");
    }
    const pixels = m._malloc(width * height * 4);
    const scratch = m._malloc(MESSAGE_BYTES + 8);
    try {
      if (pixels === 0 || scratch === 0) {
        throw new TilesetError("OUT_OF_MEMORY", `not enough memory for a ${width} x ${height} picture`);
      }
      m.HEAPU8.set(data.subarray(0, width * height * 4), pixels);
      const out = scratch + MESSAGE_BYTES;
      if (m._tst_encode(pixels, width, height, tileType, tileCount, alphaCutoff, out, out + 4,
        scratch, MESSAGE_BYTES) !== 0) {
        throw errorFrom(m.UTF8ToString(scratch));
      }
      const [file, size] = new Uint32Array(m.HEAPU8.buffer, out, 2);
      const bytes = m.HEAPU8.slice(file, file + size);
      m._tst_free_file(file);
      return bytes;
    } finally {
      m._free(pixels);
      m._free(scratch);
    }
  }

  return { init, decodeTileset, decodeTilesetAsync, decodeTilesetStrips, encodeTileset, TilesetError };
}
