// Decoding tilesets with the WebAssembly decoder: shared by the npm package
// and the viewer page. `wasm` is the loaded module.
function tilesetDecoder(wasm) {
  const faultBytes = 512;
  // Strips decoded a call: small enough to stay in the processor's caches.
  const stripsPerCall = 4;
  // The inputs being decoded, by number; the decoder reads them through
  // readInput as it needs their bytes.
  const inputs = new Map();
  let nextInput = 1;
  wasm.readInput = (id, into, size) => {
    const input = inputs.get(id);
    const count = Math.min(size, input.bytes.length - input.at);
    wasm.HEAPU8.set(input.bytes.subarray(input.at, input.at + count), into);
    input.at += count;
    return count;
  };

  // Opens `bytes` (a Uint8Array): an object that hands out the picture a
  // few strips at a time, or an Error whose message says why it is no
  // tileset. close() must be called when it is open.
  function open(bytes) {
    const id = nextInput++;
    inputs.set(id, { bytes, at: 0 });
    const info = wasm._malloc(20);
    const handle = info === 0 ? 0 : wasm._tst_open(id, info);
    const close = () => {
      wasm._tst_close(handle);
      inputs.delete(id);
    };
    if (handle === 0) {
      wasm._free(info);
      close();
      throw new Error("not enough memory to decode the tileset");
    }
    const [fault, width, height, tileSize, tileCount] = new Int32Array(wasm.HEAPU8.buffer, info, 5);
    wasm._free(info);
    if (fault !== 0) {
      const text = wasm._malloc(faultBytes);
      wasm._tst_fault(handle, text, faultBytes);
      const message = wasm.UTF8ToString(text);
      wasm._free(text);
      close();
      throw new Error(message);
    }
    const lineBytes = width * 4;
    const output = wasm._malloc(stripsPerCall * tileSize * lineBytes);
    if (output === 0) {
      close();
      throw new Error("not enough memory to decode the tileset");
    }
    let done = 0;
    return {
      width, height, tileSize, tileCount,
      // Decodes the next `strips` strips (fewer at the end, none once done)
      // into `target` from byte `at`; how many lines it wrote.
      nextInto(strips, target, at) {
        let lines = 0;
        while (strips > 0 && done < height) {
          const count = wasm._tst_decode(handle, output, Math.min(strips, stripsPerCall));
          target.set(wasm.HEAPU8.subarray(output, output + count * lineBytes), at + lines * lineBytes);
          lines += count;
          done += count;
          strips -= count / tileSize;
        }
        return lines;
      },
      close() {
        wasm._free(output);
        close();
      },
    };
  }

  // The whole picture at once: { width, height, tileSize, tileCount, data }.
  function decode(bytes) {
    const picture = open(bytes);
    try {
      const { width, height, tileSize, tileCount } = picture;
      const data = new Uint8ClampedArray(width * height * 4);
      picture.nextInto(height / tileSize, data, 0);
      return { width, height, tileSize, tileCount, data };
    } finally {
      picture.close();
    }
  }

  return { open, decode };
}
