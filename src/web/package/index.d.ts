/** A tileset's bytes: a Uint8Array, a Buffer or any other ArrayBufferView (a
 * view's byteOffset and byteLength say what is read), or an ArrayBuffer. */
export type TilesetBytes = ArrayBufferView | ArrayBufferLike;

/** What decodeTilesetAsync and decodeTilesetStrips read from besides bytes:
 * a Blob or a File, of which only the bytes the picture can use are read. */
export interface BlobLike {
  readonly size: number;
  slice(start?: number, end?: number): { arrayBuffer(): Promise<ArrayBuffer> };
}

/** RGBA bytes that `new ImageData(data, width, height)` takes. */
export type TilesetPixels = ReturnType<typeof Uint8ClampedArray.from>;

/** A decoded tileset: the tiles laid out as one picture. */
export interface Tileset {
  /** Picture width in pixels: up to 288. */
  width: number;
  /** Picture height in pixels. */
  height: number;
  /** Tile edge in pixels: 32 or 16. */
  tileSize: number;
  /** The header's tile type, 1 to 6. */
  tileType: number;
  /** Tiles the header counts. */
  tileCount: number;
  /** width * height * 4 bytes: R, G, B in the file's order, then alpha (0 for
   * the key colour 0, 1, 2, else 255), line by line from the top. */
  data: TilesetPixels;
}

/** One strip (one row of tiles) of a tileset, as decodeTilesetStrips hands it
 * out: the picture's facts, and the strip's lines from line `y`. */
export interface TilesetStrip {
  width: number;
  height: number;
  tileSize: number;
  tileType: number;
  tileCount: number;
  /** The strip's first picture line. */
  y: number;
  /** Lines in the strip: the tile size. */
  lines: number;
  /** width * lines * 4 RGBA bytes. */
  data: TilesetPixels;
}

/** A picture to make a tileset of: width * height * 4 RGBA bytes. */
export interface Picture {
  width: number;
  height: number;
  data: TilesetBytes;
}

export interface EncodeOptions {
  /** 1 to 6; by default the type the picture's size fits (1, else 2). Any
   * other number is refused (BAD_TILE_TYPE), never wrapped or rounded. */
  tileType?: number;
  /** 1 to 32767; by default from the size and the last tile place that
   * shows an opaque pixel. Any other number is refused (BAD_TILE_COUNT). */
  tileCount?: number;
  /** 1 to 255: alpha at or above it is opaque, below it transparent. By
   * default only alpha 0 and 255 are taken. */
  alphaCutoff?: number;
}

/** Why a call failed:
 * - TOO_SHORT: fewer than 6 bytes (an empty input included);
 * - BAD_VERSION: a version field other than 20;
 * - BAD_TILE_TYPE: a tile type outside 1 to 6 (or, encoding, an option
 *   tileType that is not one);
 * - BAD_TILE_COUNT: a tile count of 0 or less (or, encoding, an option
 *   tileCount outside 1 to 32767);
 * - READ_FAILED: a Blob could not be read, or shrank while it was;
 * - OUT_OF_MEMORY: no room for the picture (WebAssembly holds 2 GiB at most);
 * - SIZE_MISMATCH: a picture's size that the tile type and count do not lay out;
 * - PARTIAL_ALPHA: a pixel neither opaque nor transparent;
 * - OPAQUE_KEY_COLOUR: an opaque pixel in the key colour 0, 1, 2;
 * - TILE_COUNT_NEEDED: a picture that cannot tell its tile count;
 * - BAD_INPUT: the bytes' ArrayBuffer detached, or resized below them, before
 *   or while they were used (an argument of the wrong kind is a TypeError
 *   with this code);
 * - INIT_NEEDED: decodeTileset or encodeTileset called before init() settled;
 * - INIT_FAILED: the WebAssembly could not be loaded (`cause` says why). */
export type TilesetErrorCode =
  | "TOO_SHORT"
  | "BAD_VERSION"
  | "BAD_TILE_TYPE"
  | "BAD_TILE_COUNT"
  | "READ_FAILED"
  | "OUT_OF_MEMORY"
  | "SIZE_MISMATCH"
  | "PARTIAL_ALPHA"
  | "OPAQUE_KEY_COLOUR"
  | "TILE_COUNT_NEEDED"
  | "TILE_TYPE_NEEDED"
  | "WRITE_FAILED"
  | "BAD_INPUT"
  | "INIT_NEEDED"
  | "INIT_FAILED";

/** A failure to decode or encode: `code` says which, the message why. An
 * argument of the wrong kind is a TypeError with the code "BAD_INPUT". */
export declare class TilesetError extends Error {
  readonly code: TilesetErrorCode;
}

/** Loads the WebAssembly; safe to call and await from many places. */
export declare function init(): Promise<void>;

/** The picture of a tileset's bytes. Call after init(); before it, throws a
 * TilesetError with the code INIT_NEEDED. */
export declare function decodeTileset(input: TilesetBytes): Tileset;

/** The picture, initialising by itself; also from a Blob or File. */
export declare function decodeTilesetAsync(input: TilesetBytes | BlobLike): Promise<Tileset>;

/** The picture's strips, each as soon as it is decoded; initialises by itself. */
export declare function decodeTilesetStrips(
  input: TilesetBytes | BlobLike,
): AsyncGenerator<TilesetStrip, void, undefined>;

/** A tileset file of a picture. Call after init(). Every option is read
 * before the picture's data is checked and copied. */
export declare function encodeTileset(
  picture: Picture,
  options?: EncodeOptions,
): ReturnType<typeof Uint8Array.from>;
