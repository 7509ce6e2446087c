// Decoding tilesets with the WebAssembly decoder: shared by the npm package
// and the viewer page. `wasm` is the loaded module.
function tilesetDecoder(wasm) {
  const Event = { needMore: 0, header: 1, strip: 2, done: 3, failed: 4 };
  // Input bytes handed over at a time.
  const chunkBytes = 1 << 16;
  const messageBytes = 512;
  const outOfMemory = () => new Error("not enough memory to decode the tileset");

  // Opens `bytes` (a Uint8Array): an object that hands out the picture a
  // few strips at a time, or an Error whose message says why it is no
  // tileset. close() must be called when it is open.
  function open(bytes) {
    const d = wasm._tst_new();
    const scratch = d === 0 ? 0 : wasm._malloc(chunkBytes + messageBytes + 32);
    if (scratch === 0) {
      if (d !== 0) wasm._tst_delete(d);
      throw outOfMemory();
    }
    const takenAt = scratch + chunkBytes, infoAt = takenAt + 8, messageAt = infoAt + 24;
    const close = () => {
      wasm._free(scratch);
      wasm._tst_delete(d);
    };
    let at = 0;
    // The decoder's next event, handing it the input's bytes as it wants them.
    const next = () => {
      for (;;) {
        if (at >= bytes.length) return wasm._tst_finish(d);
        const count = Math.min(chunkBytes, bytes.length - at);
        wasm.HEAPU8.set(bytes.subarray(at, at + count), scratch);
        const event = wasm._tst_push(d, scratch, count, takenAt);
        at += wasm.HEAP32[takenAt >> 2];
        if (event !== Event.needMore) return event;
      }
    };
    const failure = () => {
      wasm._tst_message(d, messageAt, messageBytes);
      return new Error(wasm.UTF8ToString(messageAt));
    };
    if (next() !== Event.header) {
      const error = failure();
      close();
      throw error;
    }
    wasm._tst_info(d, infoAt);
    const [, width, height, tileSize, tileCount, tileType] = new Int32Array(wasm.HEAPU8.buffer, infoAt, 6);
    const stripBytes = width * 4 * tileSize;
    let done = false;
    return {
      width, height, tileSize, tileCount, tileType,
      // Decodes the next `strips` strips (fewer at the end, none once done)
      // into `target` from byte `offset`; how many lines it wrote.
      nextInto(strips, target, offset) {
        let lines = 0;
        while (strips > 0 && !done) {
          const event = next();
          if (event === Event.failed) throw failure();
          if (event === Event.done) {
            done = true;
          } else if (event === Event.strip) {
            const strip = wasm._tst_strip(d);
            target.set(wasm.HEAPU8.subarray(strip, strip + stripBytes), offset + lines * width * 4);
            lines += tileSize;
            strips -= 1;
          }
        }
        return lines;
      },
      close,
    };
  }

  // The whole picture at once: { width, height, tileSize, tileCount, tileType, data }.
  function decode(bytes) {
    const picture = open(bytes);
    try {
      const { width, height, tileSize, tileCount, tileType } = picture;
      const data = new Uint8ClampedArray(width * height * 4);
      picture.nextInto(height / tileSize, data, 0);
      return { width, height, tileSize, tileCount, tileType, data };
    } finally {
      picture.close();
    }
  }

  return { open, decode };
}
