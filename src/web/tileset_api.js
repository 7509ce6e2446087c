// The package's API, shared by its ES module, its CommonJS module, its IIFE
// and the viewer page: tilesetApi(createModule) over the WebAssembly module
// emscripten's factory makes. Nothing happens until init() (or an async call)
// loads the module; there is no top-level await.
function tilesetApi(createModule) {
  "use strict";
  const Event = { needMore: 0, header: 1, strip: 2, done: 3, failed: 4 };
  const MESSAGE_BYTES = 1024;
  const BLOB_CHUNK = 4 << 20;  // bytes read from a Blob at a time

  // A failure: `code` says which, stably; the message says why.
  class TilesetError extends Error {
    constructor(code, message, options) {
      super(message, options);
      this.name = "TilesetError";
      this.code = code;
    }
  }

  // An argument of the wrong kind: a TypeError, as JavaScript's own are.
  function badInput(what, accepts) {
    const error = new TypeError(`${what} takes ${accepts}`);
    error.code = "BAD_INPUT";
    return error;
  }
  // Bytes of the right kind whose buffer went away or shrank under them.
  function changedInput() {
    return new TilesetError("BAD_INPUT",
      "the input's ArrayBuffer was detached or resized while it was in use");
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
        }, (error) => {
          throw new TilesetError("INIT_FAILED",
            `the WebAssembly could not be loaded: ${error && error.message ? error.message : error}`,
            { cause: error });
        });
      loading.catch(() => {
        loading = null;
      });
    }
    return loading;
  }

  function loaded(what) {
    if (wasm === null) {
      throw new TilesetError("INIT_NEEDED", `brackenfold-tileset: await init() before calling ${what}`);
    }
    return wasm;
  }

  // JavaScript's own arrays fail with a RangeError where memory runs out.
  function allocate(make, width, height) {
    try {
      return make();
    } catch (error) {
      if (!(error instanceof RangeError)) throw error;
      throw new TilesetError("OUT_OF_MEMORY", `not enough memory for a ${width} x ${height} picture`);
    }
  }

  const BYTES = "the file's bytes: a Uint8Array or another ArrayBufferView, or an ArrayBuffer";
  function tag(value) {
    return Object.prototype.toString.call(value);
  }
  // The bytes a view or buffer holds, as a view of this package's own with
  // a fixed length (exactly the input's byteOffset and byteLength): once the
  // buffer is detached or shrinks below it, its length reads 0, which a
  // decoding checks before each copy.
  function bytesOf(input, what, accepts = BYTES) {
    const whole = tag(input) === "[object ArrayBuffer]" || tag(input) === "[object SharedArrayBuffer]";
    if (!whole && !ArrayBuffer.isView(input)) throw badInput(what, accepts);
    try {
      if (whole) return new Uint8Array(input, 0, input.byteLength);
      return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
    } catch {
      // A detached buffer, or one resized below the view (a DataView's
      // getters throw then, and a Uint8Array cannot be made over it).
      throw changedInput();
    }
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
      this.feed(new Uint8Array(0));
      this.info = null;
    }
    // `length`: the chunk's length when the caller handed it over.
    feed(chunk, length = chunk.length) {
      this.chunk = chunk;
      this.length = length;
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
        // The caller's code runs between strips, and may have detached or
        // shrunk the buffer: that is refused, never read as other bytes.
        if (this.chunk.length !== this.length) throw changedInput();
        const count = Math.min(m._tst_room_left(this.d), this.length - this.at);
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
    const { width, height } = info;
    return { ...info, data: allocate(() => new Uint8ClampedArray(width * height * 4), width, height) };
  }

  /** The whole picture of a tileset's bytes, at once; after init(). */
  function decodeTileset(input) {
    const module = loaded("decodeTileset");
    const bytes = bytesOf(input, "decodeTileset");
    return decodeBytes(module, bytes, bytes.length);
  }

  // The whole picture of `bytes`, which held `length` bytes when they were
  // handed over.
  function decodeBytes(module, bytes, length) {
    const decoding = new Decoding(module);
    try {
      decoding.feed(bytes, length);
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
  // Fewer bytes than asked for mean that it shrank since its size was read.
  async function readSlice(blob, start, end, size) {
    let bytes;
    try {
      bytes = new Uint8Array(await blob.slice(start, end).arrayBuffer());
    } catch (error) {
      throw new TilesetError("READ_FAILED", `cannot be read: ${error && error.message ? error.message : error}`);
    }
    if (bytes.length < end - start) {
      throw new TilesetError("READ_FAILED",
        `the file shrank from ${size} to ${start + bytes.length} bytes while it was read`);
    }
    return bytes;
  }

  // The header and strip events of decoding `input`: bytes, or a Blob of
  // which only the bytes the picture can use are read. The decoding is
  // closed when the caller stops.
  async function* eventsOf(input, what) {
    const blob = isBlob(input);
    const bytes = blob ? null : bytesOf(input, what, BYTES + ", a Blob or a File");
    const length = blob ? 0 : bytes.length;
    await init();
    const decoding = new Decoding(wasm);
    try {
      let read = 0;  // of a Blob: the bytes read so far
      if (!blob) decoding.feed(bytes, length);
      for (;;) {
        const event = decoding.next();
        if (event === Event.needMore && blob) {
          // Only the bytes the picture can show: never past them.
          const size = input.size;
          const wanted = Math.min(size, decoding.info ? decoding.usefulBytes : 6);
          if (read < wanted) {
            const end = Math.min(wanted, read + BLOB_CHUNK);
            decoding.feed(await readSlice(input, read, end, size));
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
    if (!isBlob(input)) {
      // The bytes as they are now; a buffer that changes while the
      // WebAssembly loads is refused.
      const bytes = bytesOf(input, "decodeTilesetAsync", BYTES + ", a Blob or a File");
      const length = bytes.length;
      await init();
      return decodeBytes(wasm, bytes, length);
    }
    await init();
    let picture = null;
    for await (const [event, decoding] of eventsOf(input, "decodeTilesetAsync")) {
      // Each strip straight into the picture: no copy of its own.
      if (event === Event.header) picture = newPicture(decoding.info);
      else decoding.stripInto(picture.data, decoding.firstLine() * picture.width * 4);
    }
    return picture;
  }

  const PICTURE = "a picture: { width, height, data } with width * height * 4 RGBA bytes";
  const OPTIONS = "options: { tileType, tileCount, alphaCutoff }, each a number or left out";
  // The largest block WebAssembly's memory gives (it grows to 2 GiB at
  // most); asking malloc for more would wrap its 32-bit size.
  const LARGEST_BLOCK = 2 ** 31 - 1;

  // A tile type or count option as the WebAssembly takes it: NaN when left
  // out, else a whole number that the core checks (JavaScript numbers travel
  // whole, so none wraps to 32 bits on the way).
  function wholeOption(value, name, code) {
    if (value === undefined) return NaN;
    if (typeof value !== "number") throw badInput(`encodeTileset's ${name}`, "a number");
    if (!Number.isSafeInteger(value)) {
      throw new TilesetError(code, `the option ${name} must be a whole number (a safe integer), not ${value}`);
    }
    return value;
  }

  /** A tileset file of a picture; after init(). */
  function encodeTileset(picture, options) {
    const m = loaded("encodeTileset");
    // Every property the caller's code may answer (getters included) is read
    // once, here, before the data is checked and copied: nothing the caller
    // does can change the data between the check and the copy.
    if (picture === null || typeof picture !== "object") throw badInput("encodeTileset", PICTURE);
    if (options !== undefined && (options === null || typeof options !== "object")) {
      throw badInput("encodeTileset", OPTIONS);
    }
    const { width, height, data } = picture;
    const given = options === undefined ? {} : options;
    const tileTypeOption = given.tileType, tileCountOption = given.tileCount;
    const alphaCutoffOption = given.alphaCutoff;

    if (!Number.isSafeInteger(width) || !Number.isSafeInteger(height) || width <= 0 || height <= 0) {
      throw badInput("encodeTileset", PICTURE);
    }
    const tileType = wholeOption(tileTypeOption, "tileType", "BAD_TILE_TYPE");
    const tileCount = wholeOption(tileCountOption, "tileCount", "BAD_TILE_COUNT");
    const alphaCutoff = alphaCutoffOption === undefined ? 0 : alphaCutoffOption;
    if (!Number.isInteger(alphaCutoff) || alphaCutoff < 0 || alphaCutoff > 255) {
      throw badInput("encodeTileset's alphaCutoff", `a whole number from 1 to 255, not ${String(alphaCutoff)}`);
    }
    const size = width * height * 4;
    if (size > LARGEST_BLOCK) {
      throw new TilesetError("OUT_OF_MEMORY",
        `not enough memory for a ${width} x ${height} picture: WebAssembly holds at most 2 GiB`);
    }
    const bytes = bytesOf(data, "encodeTileset", PICTURE);
    if (bytes.length < size) {
      throw badInput("encodeTileset", `${PICTURE}, not ${bytes.length} bytes for ${width} x ${height}`);
    }
    const pixels = m._malloc(size);
    const scratch = m._malloc(MESSAGE_BYTES + 8);
    try {
      if (pixels === 0 || scratch === 0) {
        throw new TilesetError("OUT_OF_MEMORY", `not enough memory for a ${width} x ${height} picture`);
      }
      m.HEAPU8.set(bytes.subarray(0, size), pixels);
      const out = scratch + MESSAGE_BYTES;
      if (m._tst_encode(pixels, width, height, tileType, tileCount, alphaCutoff, out, out + 4,
        scratch, MESSAGE_BYTES) !== 0) {
        throw errorFrom(m.UTF8ToString(scratch));
      }
      const [file, fileSize] = new Uint32Array(m.HEAPU8.buffer, out, 2);
      try {
        return allocate(() => m.HEAPU8.slice(file, file + fileSize), width, height);
      } finally {
        m._tst_free_file(file);
      }
    } finally {
      m._free(pixels);
      m._free(scratch);
    }
  }

  return { init, decodeTileset, decodeTilesetAsync, decodeTilesetStrips, encodeTileset, TilesetError };
}
