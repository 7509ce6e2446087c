/* libbrackenfold-tileset: Brackenfold Tileset (.tst) files for programs in
 * any language that can call C. Decodes a tileset from memory or from a
 * stream into RGBA or BGRA pixels, whole or line by line, and encodes a
 * picture as a tileset. C99, usable from C and C++.
 *
 * Every call that can fail returns 0 (BFT_OK) on success and a positive
 * BFT_E... code otherwise; no call crashes on a null pointer or a buffer too
 * small, and none lets an exception out. A decoder is used by one thread at
 * a time; different decoders, and bft_encode, may run on any threads at
 * once. The structs below are filled by the library (bft_info) or zeroed and
 * filled by the caller (bft_encode_options); each keeps reserved room, so
 * that later releases add fields without changing its size. */
#ifndef BRACKENFOLD_TILESET_H
#define BRACKENFOLD_TILESET_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define BFT_API __attribute__((visibility("default")))
#else
#define BFT_API
#endif

#if defined(__cplusplus)
#define BFT_NOEXCEPT noexcept
extern "C" {
#else
#define BFT_NOEXCEPT
#endif

/* What a call returns: 0, or one code per reason. The numbers never change. */
enum bft_error {
  BFT_OK = 0,
  /* The input is no tileset: its header says so. */
  BFT_ETOOSHORT = 1,     /* the input ends inside the 6-byte header */
  BFT_EBADVERSION = 2,   /* the version field is not 20 */
  BFT_EBADTILETYPE = 3,  /* the tile type (read or asked for) is not 1 to 6 */
  BFT_EBADTILECOUNT = 4, /* the tile count read is 0 or less, or the one asked for not 1 to 32767 */
  /* The input, the machine or the caller's arguments failed. */
  BFT_EREAD = 5,     /* the stream's read function failed */
  BFT_ENOMEM = 6,    /* out of memory */
  BFT_ETOOSMALL = 7, /* the output buffer (its size or its stride) is too small */
  BFT_EINVAL = 8,    /* a null pointer, an unknown format, a value out of range, no input */
  BFT_ESTOPPED = 9,  /* the row function returned nonzero, which stops the decoding */
  /* A picture that cannot be a tileset. */
  BFT_EKEYCOLOUR = 10,    /* an opaque pixel has the key colour 0, 1, 2 */
  BFT_EPARTIALALPHA = 11, /* a pixel is neither opaque (255) nor transparent (0) */
  BFT_ESIZE = 12,         /* the size fits no tile count, or not the count asked for */
  BFT_ECOUNTNEEDED = 13   /* opaque pixels lie past the most tiles the size counts */
};

/* The pixel formats a picture is decoded into: four bytes a pixel, in this
 * order (the file's colour bytes, then alpha: 0 for the key colour, 255 for
 * every other pixel). */
enum bft_format { BFT_RGBA8 = 1, BFT_BGRA8 = 2 };

/* A tileset's picture, as bft_get_info fills it. */
typedef struct bft_info {
  int32_t width;        /* pixels, 16 to 288 */
  int32_t height;       /* pixels, a whole number of tile rows */
  int32_t tile_size;    /* 32 (tile types 1, 3, 5) or 16 (types 2, 4, 6) */
  int32_t tile_type;    /* 1 to 6, from the header */
  int32_t tile_count;   /* 1 to 32767, from the header */
  int32_t reserved[11]; /* set to 0; later releases may fill them */
} bft_info;

/* How bft_encode makes its tileset. Zero it, then fill what you choose:
 * 0 in a field means "choose", as the project's savers do. */
typedef struct bft_encode_options {
  int32_t tile_type;    /* 1 to 6; 0: 1 (32-pixel tiles) where the size allows, else 2 */
  int32_t tile_count;   /* 1 to 32767; 0: the fewest the size allows, or enough to keep
                           every tile place that holds an opaque pixel */
  int32_t alpha_cutoff; /* 0: only alpha 0 and 255 are taken; 1 to 255: alpha at or
                           above it is opaque, below it transparent */
  int32_t reserved[13]; /* must be 0: later releases give them meanings, 0 the default */
} bft_encode_options;

/* The decoder, opaque: made by bft_decoder_new, given an input, asked for
 * the picture's geometry and then its pixels. */
typedef struct bft_decoder bft_decoder;

/* Reads up to `size` bytes into `buffer`: returns how many it read (1 to
 * `size`, fewer is fine), 0 at the end of the input, -1 when it failed. */
typedef long (*bft_read_fn)(void* user, void* buffer, size_t size);

/* Takes picture line `y` (from 0, top to bottom): `size` bytes, the width
 * times 4, valid until the function returns. Returns 0 to go on; anything
 * else stops the decoding, which then returns BFT_ESTOPPED. */
typedef int (*bft_row_fn)(void* user, int32_t y, const void* row, size_t size);

/* The library's version, "2.0.0" say. */
BFT_API const char* bft_version(void) BFT_NOEXCEPT;

/* A new decoder without input, or null when memory runs out. */
BFT_API bft_decoder* bft_decoder_new(void) BFT_NOEXCEPT;
/* Frees a decoder (null is fine). */
BFT_API void bft_decoder_free(bft_decoder* decoder) BFT_NOEXCEPT;

/* The decoder's input from here on: `size` bytes at `data`, not copied, so
 * the caller keeps them until the decoder is freed or given another input.
 * A buffer may be decoded again and again. */
BFT_API int bft_set_buffer(bft_decoder* decoder, const void* data, size_t size) BFT_NOEXCEPT;
/* The decoder's input from here on: what `read` reads, front to back, once.
 * The header takes the first 6 bytes; nothing past the picture is read. */
BFT_API int bft_set_stream(bft_decoder* decoder, bft_read_fn read, void* user) BFT_NOEXCEPT;

/* Reads the input's header (only the header) and fills `info`; or says why
 * the input is no tileset. */
BFT_API int bft_get_info(bft_decoder* decoder, bft_info* info) BFT_NOEXCEPT;

/* Decodes the whole picture into `out`: `height` lines of `width` pixels in
 * `format`, `stride` bytes from the start of one line to the next (0 means
 * width * 4). `out_size` must hold stride * (height - 1) + width * 4 bytes;
 * bytes between the lines are left as they are. An input that ends early
 * gives the missing pixels transparent, as every front end shows them. On
 * failure `out` holds the lines decoded so far. */
BFT_API int bft_decode_image(bft_decoder* decoder, void* out, size_t out_size, size_t stride,
                             int format) BFT_NOEXCEPT;

/* Decodes the picture line by line from the top, handing each to `row`,
 * for pictures too big to hold: only one row of tiles is held at a time. */
BFT_API int bft_decode_rows(bft_decoder* decoder, bft_row_fn row, void* user,
                            int format) BFT_NOEXCEPT;

/* The reason of the last call on `decoder` that failed, in full ("not a
 * Brackenfold tileset: the version field is 19, not 20"); "" while none
 * has. Valid until the next call on the decoder. */
BFT_API const char* bft_decoder_message(const bft_decoder* decoder) BFT_NOEXCEPT;

/* Encodes the width x height picture at `rgba` (R, G, B, A bytes, `stride`
 * bytes a line, 0 meaning width * 4) as a tileset. On success `*out` points
 * to the file's `*out_size` bytes, which the caller frees with bft_free; on
 * failure they are null and 0. A null `options` means all zero. */
BFT_API int bft_encode(const void* rgba, int32_t width, int32_t height, size_t stride,
                       const bft_encode_options* options, void** out,
                       size_t* out_size) BFT_NOEXCEPT;
/* The same, with the reason of a failure ("the pixel at (3, 4) has alpha
 * 128: ...") written to `reason`, cut to `reason_size` bytes with its
 * terminating zero; "" on success. */
BFT_API int bft_encode_with_reason(const void* rgba, int32_t width, int32_t height, size_t stride,
                                   const bft_encode_options* options, void** out, size_t* out_size,
                                   char* reason, size_t reason_size) BFT_NOEXCEPT;
/* Frees what bft_encode made (null is fine). */
BFT_API void bft_free(void* file) BFT_NOEXCEPT;

/* A code in a few words ("the output buffer is too small"). */
BFT_API const char* bft_strerror(int error) BFT_NOEXCEPT;
/* A code's stable name, as the project's other libraries give it
 * ("TOO_SHORT", "PARTIAL_ALPHA", ...), for programs that pass it on. */
BFT_API const char* bft_error_name(int error) BFT_NOEXCEPT;

#if defined(__cplusplus)
}
#endif

#endif /* BRACKENFOLD_TILESET_H */
