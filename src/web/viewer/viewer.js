// The viewer page: decodes a chosen or dropped tileset in strips that paint
// as they come, shows it 1:1 on canvases (stacked where the picture is
// taller than a canvas may be), zooms by scaling them on screen, and saves
// the picture as a PNG encoded here from the decoded lines.
(() => {
  "use strict";
  // Chromium's limit on a canvas side; a taller picture takes several.
  const CANVAS_LIMIT = 65535;
  const ZOOMS = [1, 2, 3, 4, 6, 8, 12, 16];

  const $ = (id) => document.getElementById(id);
  const state = { picture: null, zoom: 0, loading: 0, decoded: null, timing: {} };
  const tilesets = tilesetApi(createTilesetModule);
  // Loaded now, so the first file chosen does not wait for it; a failure
  // shows when a file is decoded.
  tilesets.init().catch(() => {});

  function say(text) { $("status").textContent = text; }

  function showProblem(text) {
    $("problem").textContent = text;
    $("problem").hidden = !text;
  }

  // Removes the picture and everything about it.
  function clear() {
    $("canvases").replaceChildren();
    $("facts").hidden = true;
    $("split-note").hidden = true;
    $("places").hidden = true;
    $("grid-lines").hidden = true;
    for (const id of ["zoom-in", "zoom-out", "grid", "save"]) $(id).disabled = true;
    state.picture = null;
    state.decoded = null;
    document.body.dataset.state = "empty";
  }

  function pause() { return new Promise((resolve) => setTimeout(resolve, 0)); }

  // The canvases for a picture of `width` x `height`, in whole strips each.
  function makeCanvases(width, height, tileSize) {
    const most = Math.floor(CANVAS_LIMIT / tileSize) * tileSize;
    const canvases = [];
    for (let top = 0; top < height; top += most) {
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = Math.min(most, height - top);
      canvas.dataset.top = String(top);
      if (top === 0) canvas.id = "picture";
      canvases.push(canvas);
    }
    $("canvases").replaceChildren(...canvases);
    const note = $("split-note");
    note.hidden = canvases.length === 1;
    note.textContent = canvases.length === 1 ? "" :
      `The picture is ${height} pixels tall, more than a browser canvas may be, so it is shown ` +
      `as ${canvases.length} canvases one under the other, each at 1:1.`;
    return { canvases, most };
  }

  function showFacts(p) {
    $("fact-width").textContent = `${p.width} px`;
    $("fact-height").textContent = `${p.height} px`;
    $("fact-tile-size").textContent = `${p.tileSize} px`;
    $("fact-tile-count").textContent = String(p.tileCount);
    $("pointer-tile").textContent = "—";
    $("facts").hidden = false;
  }

  // One grey cell per tile place past the tiles the header counts.
  function drawPlaces(p) {
    const perRow = p.width / p.tileSize, rows = p.height / p.tileSize;
    const places = $("places");
    places.width = perRow;
    places.height = rows;
    const context = places.getContext("2d");
    context.fillStyle = "rgba(90, 90, 90, 0.35)";
    for (let i = p.tileCount; i < perRow * rows; ++i) {
      context.fillRect(i % perRow, Math.floor(i / perRow), 1, 1);
    }
  }

  function applyZoom() {
    const p = state.picture;
    if (!p) return;
    const z = ZOOMS[state.zoom];
    $("zoom").textContent = `${z}×`;
    for (const canvas of $("canvases").children) {
      canvas.style.width = `${canvas.width * z}px`;
      canvas.style.height = `${canvas.height * z}px`;
    }
    for (const overlay of [$("places"), $("grid-lines")]) {
      overlay.style.width = `${p.width * z}px`;
      overlay.style.height = `${p.height * z}px`;
    }
    const cell = p.tileSize * z;
    $("grid-lines").style.backgroundImage =
      "linear-gradient(to right, rgba(0,0,0,0.45) 1px, transparent 1px)," +
      "linear-gradient(to bottom, rgba(0,0,0,0.45) 1px, transparent 1px)";
    $("grid-lines").style.backgroundSize = `${cell}px ${cell}px`;
    $("zoom-out").disabled = state.zoom === 0;
    $("zoom-in").disabled = state.zoom === ZOOMS.length - 1;
  }

  function applyGrid() {
    const on = $("grid").checked && !!state.picture;
    $("grid-lines").hidden = !on;
    $("places").hidden = !on;
  }

  // Decodes a chosen or dropped file strip by strip, reading through
  // Blob.slice only the bytes the picture can use, so a file of any size
  // opens, and paints each strip as it comes.
  async function load(file) {
    const ticket = ++state.loading;  // a later choice wins over this one
    clear();
    showProblem("");
    say(`Reading ${file.name}…`);
    document.body.dataset.state = "loading";
    const started = performance.now();
    const strips = tilesets.decodeTilesetStrips(file);
    try {
      let canvases = null, most = 0, lastPaint = performance.now();
      for await (const strip of strips) {
        if (ticket !== state.loading) return;
        const { width, height, tileSize, tileCount, y } = strip;
        if (state.picture === null) {
          state.picture = { width, height, tileSize, tileCount, name: file.name };
          state.decoded = new Uint8ClampedArray(width * height * 4);
          showFacts(state.picture);
          ({ canvases, most } = makeCanvases(width, height, tileSize));
          drawPlaces(state.picture);
          applyZoom();
          applyGrid();
        }
        state.decoded.set(strip.data, y * width * 4);
        const canvas = canvases[Math.floor(y / most)];
        canvas.getContext("2d").putImageData(new ImageData(strip.data, width, strip.lines), 0,
                                             y - Number(canvas.dataset.top));
        if (y === 0) state.timing.firstStrip = performance.now() - started;
        // A pause now and then, for the page to show what is painted.
        if (performance.now() - lastPaint > 30) {
          say(`Decoding ${file.name}: ${y + strip.lines} of ${height} lines`);
          await pause();
          lastPaint = performance.now();
          if (ticket !== state.loading) return;
        }
      }
      const p = state.picture;
      state.timing.whole = performance.now() - started;
      for (const id of ["zoom-in", "zoom-out", "grid", "save"]) $(id).disabled = false;
      applyZoom();
      say(`${file.name}: ${p.width} × ${p.height} pixels, ${p.tileCount} tiles of ${p.tileSize} pixels.`);
      document.body.dataset.state = "done";
    } catch (error) {
      if (ticket !== state.loading) return;
      clear();
      say("");
      showProblem(`${file.name}: ${error && error.message ? error.message : String(error)}`);
      document.body.dataset.state = "refused";
    } finally {
      strips.return();  // a newer file, or an error: the decoding is let go
    }
  }

  // ---- PNG, encoded here: 8-bit RGBA, every line unfiltered, deflated by
  // the browser's CompressionStream.
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  function crc32(parts) {
    let c = 0xffffffff;
    for (const part of parts) for (let i = 0; i < part.length; ++i) c = crcTable[(c ^ part[i]) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  function chunk(type, data) {
    const head = new Uint8Array(8);
    const view = new DataView(head.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; ++i) head[4 + i] = type.charCodeAt(i);
    const tail = new Uint8Array(4);
    new DataView(tail.buffer).setUint32(0, crc32([head.subarray(4), data]));
    return [head, data, tail];
  }
  async function encodePng() {
    const p = state.picture;
    if (!p || !state.decoded) throw new Error("no picture to save");
    const stream = new CompressionStream("deflate");
    const writer = stream.writable.getWriter();
    const compressed = new Response(stream.readable).arrayBuffer();
    const lineBytes = p.width * 4;
    const linesPerWrite = Math.max(1, Math.floor((1 << 20) / (lineBytes + 1)));
    for (let y = 0; y < p.height; y += linesPerWrite) {
      const count = Math.min(linesPerWrite, p.height - y);
      const block = new Uint8Array(count * (lineBytes + 1));
      for (let k = 0; k < count; ++k) {
        // Filter type 0, then the line as decoded.
        block.set(state.decoded.subarray((y + k) * lineBytes, (y + k + 1) * lineBytes), k * (lineBytes + 1) + 1);
      }
      await writer.write(block);
    }
    await writer.close();
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, p.width);
    view.setUint32(4, p.height);
    header.set([8, 6, 0, 0, 0], 8);  // 8 bits, RGBA, deflate, no filter method, no interlace
    const signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
    const parts = [signature, ...chunk("IHDR", header), ...chunk("IDAT", new Uint8Array(await compressed)),
                   ...chunk("IEND", new Uint8Array(0))];
    const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
    let at = 0;
    for (const part of parts) { out.set(part, at); at += part.length; }
    return out;
  }
  async function save() {
    const p = state.picture;
    if (!p) return;
    say(`Saving ${p.name} as PNG…`);
    const png = await encodePng();
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([png], { type: "image/png" }));
    link.download = p.name.replace(/\.[^.]*$/, "") + ".png";
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say(`Saved ${link.download}.`);
  }

  // ---- What the person does.
  $("file").addEventListener("change", () => {
    const file = $("file").files[0];
    if (file) load(file);
  });
  $("zoom-in").addEventListener("click", () => { state.zoom = Math.min(state.zoom + 1, ZOOMS.length - 1); applyZoom(); });
  $("zoom-out").addEventListener("click", () => { state.zoom = Math.max(state.zoom - 1, 0); applyZoom(); });
  $("grid").addEventListener("change", applyGrid);
  $("save").addEventListener("click", save);
  $("stage").addEventListener("pointermove", (event) => {
    const p = state.picture;
    if (!p) return;
    const z = ZOOMS[state.zoom];
    const box = $("stage").getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) / z), y = Math.floor((event.clientY - box.top) / z);
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    const index = Math.floor(y / p.tileSize) * (p.width / p.tileSize) + Math.floor(x / p.tileSize);
    $("pointer-tile").textContent = index < p.tileCount
      ? `tile ${index} (pixel ${x}, ${y})`
      : `an empty place, past the ${p.tileCount} tiles (pixel ${x}, ${y})`;
  });
  document.addEventListener("dragover", (event) => { event.preventDefault(); document.body.classList.add("dragging"); });
  document.addEventListener("dragleave", () => document.body.classList.remove("dragging"));
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    document.body.classList.remove("dragging");
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) load(file);
  });
  document.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.metaKey || event.altKey || event.target.matches("input[type=text]")) return;
    const key = event.key;
    if (key === "o" || key === "O") $("file").click();
    else if ((key === "+" || key === "=") && !$("zoom-in").disabled) $("zoom-in").click();
    else if ((key === "-" || key === "_") && !$("zoom-out").disabled) $("zoom-out").click();
    else if ((key === "g" || key === "G") && !$("grid").disabled) $("grid").click();
    else if ((key === "s" || key === "S") && !$("save").disabled) save();
    else return;
    event.preventDefault();
  });

  // For scripts and tests driving the page.
  window.tilesetViewer = { state, encodePng, load };
})();
