meta:
  id: brackenfold_tileset
  title: Brackenfold Tileset
  file-extension: tst
  xref:
    mime: image/x-brackenfold-tileset
  license: MIT
  endian: le
doc: |
  A tileset of a tile-based game-making toolkit: square tiles of one size,
  32 or 16 pixels on a side, shown as one picture. A 6-byte header of three
  little-endian signed 16-bit fields (version 20, the tile count, the tile
  type) is followed straight away by the tiles, each stored whole, column by
  column, three bytes a pixel; the pixel 0, 1, 2 is transparent. There is no
  index and no trailer.

  A file may hold fewer tiles than its count (a short file: a reader takes
  every missing byte as the key colour's byte at that place of its pixel) or
  more (a long file: a reader shows the extra tiles in the picture's spare
  places). So `tiles` lists every whole tile the file holds, counted or not,
  and `cut_tile` holds the bytes of a tile the file ends inside.

  The header checks below run in the order a reader makes them: the version,
  then the tile type, then the tile count. A file shorter than the header is
  no tileset either.
doc-ref: docs/format.md in the Brackenfold Tileset project
seq:
  - id: header
    type: header
  - id: tiles
    type: tile(header.tile_size)
    size: header.tile_bytes
    repeat: expr
    repeat-expr: whole_tiles_held
    doc: Every whole tile the file holds, in order, whether the count names it or not.
  - id: cut_tile
    size-eos: true
    doc: |
      The first bytes of the tile the file ends inside (fewer than one
      tile's bytes): empty when the file ends at the end of a tile.
instances:
  whole_tiles_held:
    value: (_io.size - 6) / header.tile_bytes
    doc: Whole tiles in the file, counted or not.
  tiles_held:
    value: 'whole_tiles_held < header.tile_count ? whole_tiles_held : header.tile_count'
    doc: Whole tiles in the file that the count names.
  complete_size:
    value: 6 + header.tile_count * header.tile_bytes
    doc: The length of a file that holds every tile the count names and no more.
  is_complete:
    value: _io.size >= complete_size
  extra_bytes:
    value: '_io.size > complete_size ? _io.size - complete_size : 0'
    doc: Bytes past the last counted tile.
  picture_width:
    value: 'header.tile_count <= 9 ? header.tile_count * header.tile_size : 288'
    doc: |
      Up to nine tiles lie side by side; more make a picture 288 pixels wide
      whatever the tile size (nine 32-pixel tiles, or eighteen 16-pixel ones).
  picture_height:
    value: (header.tile_count + 8) / 9 * header.tile_size
    doc: |
      One row of tiles for every nine tiles counted (rounded up), whatever the
      tile size: with 16-pixel tiles and more than nine of them, the rows
      hold eighteen places each, so the lower rows lie past the last tile.
  tiles_per_row:
    value: picture_width / header.tile_size
    doc: |
      Tile places in a picture row. Whole tile k of the file lies in place
      k % tiles_per_row of row k / tiles_per_row, where the picture has that
      row; places past the end of the file are transparent.
types:
  header:
    seq:
      - id: version
        type: s2
        valid: 20
      - id: tile_count
        type: s2
        doc: Tiles the picture is laid out for, 1 to 32767.
      - id: tile_type
        type: s2
        valid:
          min: 1
          max: 6
        doc: |
          1, 3 and 5 give 32-pixel tiles, 2, 4 and 6 give 16-pixel tiles;
          every type stores three bytes a pixel.
      - id: tile_count_check
        size: 0
        valid:
          expr: tile_count >= 1
        doc: Reads nothing; the tile count is checked after the type.
    instances:
      tile_size:
        value: 'tile_type % 2 == 1 ? 32 : 16'
      tile_bytes:
        value: tile_size * tile_size * 3
  tile:
    doc: One tile, stored column by column from the left, each column from the top.
    params:
      - id: size
        type: u1
    seq:
      - id: columns
        type: column(size)
        repeat: expr
        repeat-expr: size
  column:
    params:
      - id: size
        type: u1
    seq:
      - id: pixels
        type: pixel
        repeat: expr
        repeat-expr: size
  pixel:
    doc: |
      Three bytes, handed on in file order (red, green and blue to every
      host); the bytes 0, 1, 2 are the key colour, transparent, and every
      other pixel is opaque.
    seq:
      - id: red
        type: u1
      - id: green
        type: u1
      - id: blue
        type: u1
    instances:
      is_transparent:
        value: red == 0 and green == 1 and blue == 2
