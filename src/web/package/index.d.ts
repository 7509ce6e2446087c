/** A decoded tileset: the tiles laid out as one picture. */
export interface Tileset {
  /** Picture width in pixels: up to 288. */
  width: number;
  /** Picture height in pixels. */
  height: number;
  /** Tile edge in pixels: 32 or 16. */
  tileSize: number;
  /** Tiles the header counts. */
  tileCount: number;
  /** width * height * 4 bytes: R, G, B in the file's order, then alpha
   * (0 for the key colour 0, 1, 2, else 255), line by line from the top. */
  data: Uint8ClampedArray;
}

/** Decodes a tileset file's bytes; throws an Error saying why when they are
 * not a tileset (for instance "not a Brackenfold tileset: the version field
 * is 19, not 20"). */
export function decodeTileset(bytes: Uint8Array): Tileset;
