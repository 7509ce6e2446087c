// Brackenfold Tileset (*.tst) for Tiled: opens a tileset file as an image
// tileset, and exports a tileset of one picture of 16- or 32-pixel tiles as
// a tileset file. Copy this one file into Tiled's extensions folder (see
// docs/tiled.md); every build of Tiled from 1.8 on runs it, with no Qt
// image plug-in.
//
// Tiled's script engine runs no WebAssembly, so this is a second reader and
// writer of the format, in plain JavaScript. It says and does exactly what
// the project's C++ core does: the same pictures, the same files, the same
// refusals with the same codes and sentences, which the tests hold it to on
// every fixture, the golden pairs and the fuzzers' seeds. The format's facts
// are those of src/core/format.h, the sentences those of src/core/status.cpp.
//
// In Node.js (the tests), module.exports is the reader and writer without
// Tiled: decodeTileset, saveTileset and the rest.
(function () {
  "use strict";

  // The format's facts.
  const FORMAT_LABEL = "Brackenfold Tileset";
  const FILE_EXTENSION = "tst";
  const HEADER_SIZE = 6;
  const TILESET_VERSION = 20;
  const FIRST_TILE_TYPE = 1;
  const LAST_TILE_TYPE = 6;
  const MAX_TILE_COUNT = 32767;
  const LARGE_TILE = 32;
  const SMALL_TILE = 16;
  const KEY_COLOUR = [0, 1, 2];
  const TILES_PER_ROW = 9;
  const MAX_WIDTH = 288;
  // What a picture read from a tileset records of it (here: the tileset's
  // custom properties), so that it can be made again.
  const TILE_TYPE_KEY = "tile-type";
  const TILE_COUNT_KEY = "tile-count";

  // A refusal: an Error whose `code` is the core's stable name for it and
  // whose message is the core's sentence. It reads as its message alone,
  // which is how Tiled shows a script's error. (Tiled's Qt 5 script engine
  // can neither extend Error with a class nor assign an error's name.)
  function tilesetError(code, message) {
    const error = new Error(message);
    error.code = code;
    Object.defineProperty(error, "name", { value: "" });
    return error;
  }

  const NOT_A_TILESET = "not a Brackenfold tileset: ";
  const TYPES = FIRST_TILE_TYPE + " to " + LAST_TILE_TYPE;
  const refuse = {
    tooShort: (bytes) => tilesetError("TOO_SHORT", NOT_A_TILESET + "the file holds " + bytes +
      " bytes, fewer than the " + HEADER_SIZE + " of a tileset header"),
    badVersion: (version) => tilesetError("BAD_VERSION", NOT_A_TILESET +
      "the version field is " + version + ", not " + TILESET_VERSION),
    badTileType: (type) => tilesetError("BAD_TILE_TYPE", NOT_A_TILESET + "the tile type is " +
      type + ", not " + TYPES),
    badTileCount: (count) => tilesetError("BAD_TILE_COUNT", NOT_A_TILESET +
      "the tile count is " + count + ", not 1 or more"),
    inputFailed: (reason) => tilesetError("READ_FAILED", "cannot be read: " + (reason || "read error")),
    noSuchTileType: (type) => tilesetError("BAD_TILE_TYPE", "there is no tile type " + type +
      ": the types are " + TYPES),
    tileCountRange: (count) => tilesetError("BAD_TILE_COUNT", "a tileset holds 1 to " +
      MAX_TILE_COUNT + " tiles, not " + count),
    sizeFitsNoCount: (width, height, tileSize) => tilesetError("SIZE_MISMATCH", "a " + width +
      " x " + height + " picture is no tileset: " + sizesThatFit(tileSize)),
    sizeFitsNotCount: (width, height, tileSize, count) => {
      const g = layOut(tileSize, count);
      return tilesetError("SIZE_MISMATCH", "a " + width + " x " + height +
        " picture is no tileset of " + count + " tiles of " + g.tileSize + " pixels, which is " +
        g.width + " x " + g.height);
    },
    partialAlpha: (x, y, alpha) => tilesetError("PARTIAL_ALPHA", "the pixel at (" + x + ", " +
      y + ") has alpha " + alpha + ": a tileset's pixels are opaque (255) or transparent (0)"),
    opaqueKeyColour: (x, y) => tilesetError("OPAQUE_KEY_COLOUR", "the pixel at (" + x + ", " +
      y + ") is opaque in the colour 0, 1, 2, which a tileset keeps for transparent pixels"),
    countNeeded: (place, most) => tilesetError("TILE_COUNT_NEEDED", "tile place " + place +
      " holds opaque pixels, past the " + most +
      " tiles a picture of this size counts at most: the tile count must be given"),
    typeNeeded: () => tilesetError("TILE_TYPE_NEEDED",
      "nothing says the tile type: 1 to 6 (odd types have 32-pixel tiles, even ones 16)"),
  };

  // The sizes a picture of tiles of `tileSize` pixels can have.
  function sizesThatFit(s) {
    const fewest = s === LARGE_TILE ? s : 2 * s;
    return "a picture of " + s + "-pixel tiles is " + s + " to " + TILES_PER_ROW * s +
      " pixels wide in steps of " + s + " and " + s + " high, or " + MAX_WIDTH +
      " wide and a multiple of " + s + " from " + fewest + " high";
  }

  // Tile edge in pixels: 32 for types 1, 3 and 5, 16 for 2, 4 and 6, else 0.
  function tileSizeForType(type) {
    if (!Number.isInteger(type) || type < FIRST_TILE_TYPE || type > LAST_TILE_TYPE) return 0;
    return type % 2 === 1 ? LARGE_TILE : SMALL_TILE;
  }

  // The picture `count` tiles of `tileSize` pixels make: up to nine tiles in
  // one row; past that 288 pixels wide whatever the tile size, while the
  // height still counts nine tiles a row.
  function layOut(tileSize, count) {
    const width = count <= TILES_PER_ROW ? count * tileSize : MAX_WIDTH;
    const height = Math.floor((count + TILES_PER_ROW - 1) / TILES_PER_ROW) * tileSize;
    return {
      tileSize, tileCount: count, width, height,
      strips: height / tileSize, tilesPerStrip: width / tileSize,
      stripBytes: width * tileSize * 3,
    };
  }

  function isKey(red, green, blue) {
    return red === KEY_COLOUR[0] && green === KEY_COLOUR[1] && blue === KEY_COLOUR[2];
  }

  function int16At(bytes, at) {
    return ((bytes[at] | (bytes[at + 1] << 8)) << 16) >> 16;
  }

  // The header's fields and the picture they lay out, or the first fault:
  // too short, version, tile type, tile count, in that order.
  function checkHeader(bytes) {
    if (bytes.length < HEADER_SIZE) throw refuse.tooShort(bytes.length);
    const version = int16At(bytes, 0), tileCount = int16At(bytes, 2), tileType = int16At(bytes, 4);
    if (version !== TILESET_VERSION) throw refuse.badVersion(version);
    const tileSize = tileSizeForType(tileType);
    if (tileSize === 0) throw refuse.badTileType(tileType);
    if (tileCount <= 0) throw refuse.badTileCount(tileCount);
    return { tileType, tileCount, geometry: layOut(tileSize, tileCount) };
  }

  // The bytes of a file that the picture can show: no byte past them counts.
  function usefulBytes(geometry) {
    return HEADER_SIZE + geometry.strips * geometry.stripBytes;
  }

  // The picture of a tileset's bytes (a Uint8Array): { width, height,
  // tileSize, tileType, tileCount, data }, data being width x height RGBA
  // pixels, the file's three colour bytes in its order, then alpha 0 for the
  // key colour and 255 for any other. The file's tiles are stored whole,
  // column by column, and laid side by side in strips (rows of tiles); every
  // byte past the end of the file is the key colour's byte at that place in
  // its pixel, so what a short file lacks is transparent.
  function decodeTileset(bytes) {
    const info = checkHeader(bytes);
    const layout = info.geometry, size = layout.tileSize, width = layout.width, end = bytes.length;
    const data = new Uint8Array(width * layout.height * 4);
    const step = 3 * size;  // from one picture column to the next in the file
    let to = 0;
    for (let strip = 0; strip < layout.strips; ++strip) {
      const stripAt = HEADER_SIZE + strip * layout.stripBytes;
      const whole = stripAt + layout.stripBytes <= end;
      for (let row = 0; row < size; ++row) {
        // Pixel (x, row) of the strip is row `row` of picture column x, and
        // each column of `size` pixels lies whole in the file.
        for (let x = 0, from = stripAt + 3 * row; x < width; ++x, from += step, to += 4) {
          let red, green, blue;
          if (whole || from + 2 < end) {
            red = bytes[from];
            green = bytes[from + 1];
            blue = bytes[from + 2];
          } else {
            red = from < end ? bytes[from] : KEY_COLOUR[0];
            green = from + 1 < end ? bytes[from + 1] : KEY_COLOUR[1];
            blue = KEY_COLOUR[2];
          }
          data[to] = red;
          data[to + 1] = green;
          data[to + 2] = blue;
          data[to + 3] = isKey(red, green, blue) ? 0 : 255;
        }
      }
    }
    return { width, height: layout.height, tileSize: size, tileType: info.tileType,
      tileCount: info.tileCount, data };
  }

  // The tile counts whose picture of `tileSize`-pixel tiles is width x
  // height: { fewest, most }, none when most < fewest.
  function countsThatFit(tileSize, width, height) {
    const none = { fewest: 1, most: 0 };
    if (tileSize <= 0 || width <= 0 || height <= 0 || width % tileSize !== 0 ||
        height % tileSize !== 0 || width > MAX_WIDTH) {
      return none;
    }
    if (height === tileSize && width / tileSize <= TILES_PER_ROW) {
      return { fewest: width / tileSize, most: width / tileSize };
    }
    if (width !== MAX_WIDTH || height / tileSize < 2) return none;
    const rows = height / tileSize;
    return { fewest: TILES_PER_ROW * (rows - 1) + 1, most: Math.min(TILES_PER_ROW * rows, MAX_TILE_COUNT) };
  }

  // The type a picture that never was a tileset takes from its size: 1
  // (32-pixel tiles) where its size allows that, else 2, else 0.
  function chooseTileType(width, height) {
    const fits = (size) => {
      const range = countsThatFit(size, width, height);
      return range.most >= range.fewest;
    };
    if (fits(LARGE_TILE)) return 1;
    if (fits(SMALL_TILE)) return 2;
    return 0;
  }

  // The type and count to encode with: the type asked for, else the
  // recorded one, else (unless chooseType is false) chosen from the size;
  // the count asked for, else the recorded one for that type, else 0: the
  // encoding chooses it from the picture. 0 or absent is "none".
  function settleSettings(picture, request) {
    const asked = (value) => value || 0;
    const recordedType = asked(request.recordedType);
    let tileType = asked(request.tileType) || recordedType;
    if (tileType === 0 && request.chooseType !== false) {
      tileType = chooseTileType(picture.width, picture.height);
      if (tileType === 0) throw refuse.sizeFitsNoCount(picture.width, picture.height, LARGE_TILE);
    }
    if (tileType === 0) throw refuse.typeNeeded();
    let tileCount = asked(request.tileCount);
    if (tileCount === 0 && recordedType === tileType) tileCount = asked(request.recordedCount);
    return { tileType, tileCount };
  }

  // The file of a picture ({ width, height, data } of RGBA pixels, alpha 0
  // or 255) as a tileset of the settings' type and count (0: the count the
  // picture shows, chosen in the same pass): { bytes, tileCount }. Its tile
  // places, in reading order, become the tiles, transparent pixels the key
  // colour. Places past the count that show anything are written after the
  // counted tiles, where the reader shows them from; wholly transparent
  // places at the end are left out.
  function encodeTileset(picture, settings) {
    const tileSize = tileSizeForType(settings.tileType);
    if (tileSize === 0) throw refuse.noSuchTileType(settings.tileType);
    const { width, height, data } = picture;
    let count = settings.tileCount, fits, layout;
    if (count === 0) {
      fits = countsThatFit(tileSize, width, height);
      if (fits.most < fits.fewest) throw refuse.sizeFitsNoCount(width, height, tileSize);
      layout = layOut(tileSize, fits.fewest);
    } else {
      if (!Number.isInteger(count) || count < 1 || count > MAX_TILE_COUNT) throw refuse.tileCountRange(count);
      layout = layOut(tileSize, count);
      if (width !== layout.width || height !== layout.height) {
        throw refuse.sizeFitsNotCount(width, height, tileSize, count);
      }
    }
    const tileBytes = tileSize * tileSize * 3;
    const file = new Uint8Array(HEADER_SIZE + layout.strips * layout.tilesPerStrip * tileBytes);
    // Which tile places show anything: the counted tiles are kept, and any
    // place past them that shows anything, with every place before it.
    const shows = new Uint8Array(layout.strips * layout.tilesPerStrip);
    const step = 3 * tileSize;
    // The picture is read line by line, so the first pixel that cannot be
    // kept is the first in reading order, as the core finds it.
    for (let y = 0, from = 0; y < height; ++y) {
      const strip = Math.floor(y / tileSize), row = y % tileSize;
      const places = strip * layout.tilesPerStrip;
      let to = HEADER_SIZE + strip * layout.stripBytes + 3 * row;
      for (let x = 0; x < width; ++x, from += 4, to += step) {
        const alpha = data[from + 3];
        if (alpha === 255) {
          const red = data[from], green = data[from + 1], blue = data[from + 2];
          if (isKey(red, green, blue)) throw refuse.opaqueKeyColour(x, y);
          file[to] = red;
          file[to + 1] = green;
          file[to + 2] = blue;
          shows[places + Math.floor(x / tileSize)] = 1;
        } else if (alpha === 0) {
          file[to] = KEY_COLOUR[0];
          file[to + 1] = KEY_COLOUR[1];
          file[to + 2] = KEY_COLOUR[2];
        } else {
          throw refuse.partialAlpha(x, y, alpha);
        }
      }
    }
    const shown = shows.lastIndexOf(1) + 1;  // places up to the last that shows anything
    if (count === 0) {
      // Past the most the size counts, refused only now that every pixel
      // is found sound, as the core does.
      if (shown > fits.most) throw refuse.countNeeded(shown - 1, fits.most);
      count = Math.max(shown, fits.fewest);
    }
    [TILESET_VERSION, count, settings.tileType].forEach((value, i) => {
      file[2 * i] = value & 0xff;
      file[2 * i + 1] = (value >> 8) & 0xff;
    });
    return { bytes: file.slice(0, HEADER_SIZE + Math.max(shown, count) * tileBytes), tileCount: count };
  }

  // What a front end that saves calls: the settings settled for `request`
  // ({ tileType, tileCount, recordedType, recordedCount, chooseType }), then
  // the picture encoded with them: { bytes, tileType, tileCount }.
  function saveTileset(picture, request) {
    const settings = settleSettings(picture, request || {});
    const { bytes, tileCount } = encodeTileset(picture, settings);
    return { bytes, tileType: settings.tileType, tileCount };
  }

  // ---- Tiled ----

  // What a call gives: { value } or { error }.
  function attempt(call) {
    try {
      return { value: call() };
    } catch (error) {
      return { error };
    }
  }

  // Why a call of Tiled's failed, in words.
  function reasonOf(error) {
    return error && error.message ? error.message : String(error);
  }

  // The bytes of a tileset file that its picture can show, read through
  // Tiled's BinaryFile: the header first, then no more than the picture
  // uses, so that a file of any size opens.
  function readTilesetBytes(fileName) {
    let file;
    try {
      file = new BinaryFile(fileName, BinaryFile.ReadOnly);
    } catch (error) {
      throw refuse.inputFailed(reasonOf(error));
    }
    try {
      const head = new Uint8Array(file.read(HEADER_SIZE));
      const wanted = usefulBytes(checkHeader(head).geometry) - head.length;
      const rest = new Uint8Array(file.read(wanted));
      const bytes = new Uint8Array(head.length + rest.length);
      bytes.set(head);
      bytes.set(rest, head.length);
      return bytes;
    } finally {
      file.close();
    }
  }

  // File > Open: an image tileset of the file's picture, its tiles as the
  // file's tiles are, nine or eighteen a row. The picture's source is the
  // file itself, and its tile type and count become the custom properties
  // "tile-type" and "tile-count", which an export keeps. A refusal is
  // thrown with the core's sentence; Tiled names the file before it.
  function readTileset(fileName) {
    const picture = decodeTileset(readTilesetBytes(fileName));
    const image = new Image(picture.data.buffer, picture.width, picture.height, Image.Format_RGBA8888);
    const name = String(fileName).replace(/^.*[\\/]/, "").replace(/\.[^.]*$/, "");
    const tileset = new Tileset(name);
    tileset.setTileSize(picture.tileSize, picture.tileSize);
    tileset.loadFromImage(image, fileName);
    tileset.setProperty(TILE_TYPE_KEY, picture.tileType);
    tileset.setProperty(TILE_COUNT_KEY, picture.tileCount);
    return tileset;
  }

  // A whole number from 1 to 32767 that a custom property records, else 0.
  function recorded(tileset, key) {
    const value = tileset.property(key);
    const number = typeof value === "string" && /^[0-9]+$/.test(value) ? Number(value) : value;
    return Number.isInteger(number) && number >= 1 && number <= MAX_TILE_COUNT ? number : 0;
  }

  // A transparent colour Tiled applies to the tileset's image, as 0xRRGGBB,
  // or -1. Tiled's scripts see an unset colour as "#000000", so black cannot
  // be told from none and is taken as none.
  function transparentColourOf(tileset) {
    const match = /^#(?:[0-9a-f]{2})?([0-9a-f]{6})$/i.exec(String(tileset.transparentColor));
    if (match === null) return -1;
    const rgb = parseInt(match[1], 16);
    return rgb === 0 ? -1 : rgb;
  }

  // The tileset's picture as Tiled shows it, from its image file: a tileset
  // file, known by its header whatever its name, through this reader (its
  // header is the record); any other picture through Tiled's own loading.
  function pictureOf(tileset) {
    const source = String(tileset.image || "");
    if (source === "") throw new Error("the tileset has no image");
    let picture, record = { type: 0, count: 0 };
    const asTileset = attempt(() => decodeTileset(readTilesetBytes(source)));
    if (asTileset.value) {
      picture = asTileset.value;
      record = { type: picture.tileType, count: picture.tileCount };
    } else if (/\.tst$/i.test(source)) {
      throw new Error("the image " + source + ": " + reasonOf(asTileset.error));
    } else {
      const image = new Image(source);
      if (!(image.width > 0 && image.height > 0)) throw new Error("the image " + source + " cannot be read");
      const { width, height } = image;
      const data = new Uint8Array(width * height * 4);
      for (let y = 0, at = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x, at += 4) {
          const argb = image.pixel(x, y);
          data[at] = (argb >>> 16) & 0xff;
          data[at + 1] = (argb >>> 8) & 0xff;
          data[at + 2] = argb & 0xff;
          data[at + 3] = argb >>> 24;
        }
      }
      picture = { width, height, data };
    }
    const key = transparentColourOf(tileset);
    if (key >= 0) {
      const data = picture.data;
      for (let at = 0; at < data.length; at += 4) {
        if (data[at + 3] === 255 && ((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]) === key) {
          data[at + 3] = 0;
        }
      }
    }
    return { picture, record };
  }

  // Why Tiled's tileset cannot be one picture of this format's tiles, or "".
  function shapeProblem(tileset) {
    if (tileset.isCollection === true || tileset.collection === true) {
      return "an image collection is no Brackenfold tileset: its tiles are one picture";
    }
    const width = tileset.tileWidth, height = tileset.tileHeight;
    if (width !== height || (width !== LARGE_TILE && width !== SMALL_TILE)) {
      return "the tiles are " + width + " x " + height +
        " pixels; a Brackenfold tileset's are 32 x 32 or 16 x 16";
    }
    if (tileset.margin !== 0 || tileset.tileSpacing !== 0) {
      return "the tiles have a margin of " + tileset.margin + " and a spacing of " +
        tileset.tileSpacing + " pixels; a Brackenfold tileset's touch, with neither";
    }
    return "";
  }

  // File > Export As: the tileset's picture as a tileset file. The tile type
  // and count are the recorded ones (the custom properties "tile-type" and
  // "tile-count", which a file opened here has; else the header of a tileset
  // file that is the image), so that a complete file comes back byte for
  // byte; else the type from the tile size (1 for 32 pixels, 2 for 16) and
  // the count chosen from the picture, as png2tst chooses it. A refusal is
  // returned in words, and nothing is written.
  function writeTileset(tileset, fileName) {
    let bytes;
    try {
      const problem = shapeProblem(tileset);
      if (problem !== "") return fileName + ": " + problem;
      const { picture, record } = pictureOf(tileset);
      const recordedType = recorded(tileset, TILE_TYPE_KEY) || record.type;
      const recordedCount =
        recorded(tileset, TILE_COUNT_KEY) || (recordedType === record.type ? record.count : 0);
      // The tiles Tiled shows are the file's: the record's type only where
      // its tiles are that size.
      const tileType = tileSizeForType(recordedType) === tileset.tileWidth ? recordedType
        : tileset.tileWidth === LARGE_TILE ? 1 : 2;
      bytes = saveTileset(picture, { tileType, recordedType, recordedCount }).bytes;
    } catch (error) {
      return fileName + ": " + reasonOf(error);
    }
    let file = null;
    try {
      file = new BinaryFile(fileName, BinaryFile.WriteOnly);
      file.write(bytes.buffer);
      file.commit();
      return "";
    } catch (error) {
      // Closed without its commit, the new file is dropped: the target is
      // left as it was.
      if (file !== null) attempt(() => file.close());
      return fileName + ": cannot be written: " + reasonOf(error);
    }
  }

  const format = { name: FORMAT_LABEL, extension: FILE_EXTENSION, read: readTileset, write: writeTileset };

  if (typeof module === "object" && module !== null && typeof module.exports === "object") {
    module.exports = { decodeTileset, saveTileset, format };
  }
  if (typeof tiled === "object" && tiled !== null && typeof tiled.registerTilesetFormat === "function") {
    tiled.registerTilesetFormat(FILE_EXTENSION, format);
  }
})();
