/* A program built against the installed library, as its users build theirs
 * (with pkg-config, or CMake's find_package): decodes every fixture that
 * export_fixtures wrote, listed in its fixtures.json, and holds each picture
 * against the plug-in's lines beside it, whole in RGBA and line by line in
 * BGRA, and each file that is no tileset against its refusal's words.
 *   tileset_check FIXTURES_DIR BUILT_WITH */
#include <brackenfold/tileset.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The text of "key": "..." on `line`, into `out`. */
static int field(const char* line, const char* key, char* out, size_t size) {
  char pattern[32];
  const char *start, *end;
  snprintf(pattern, sizeof pattern, "\"%s\": \"", key);
  start = strstr(line, pattern);
  if (start == NULL) return 0;
  start += strlen(pattern);
  end = strchr(start, '"');
  if (end == NULL || (size_t)(end - start) >= size) return 0;
  memcpy(out, start, (size_t)(end - start));
  out[end - start] = '\0';
  return 1;
}

static unsigned char* read_all(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  unsigned char* bytes = NULL;
  long length;
  if (file == NULL) return NULL;
  if (fseek(file, 0, SEEK_END) == 0 && (length = ftell(file)) >= 0 &&
      fseek(file, 0, SEEK_SET) == 0) {
    bytes = malloc((size_t)length + 1);
    if (bytes != NULL && fread(bytes, 1, (size_t)length, file) != (size_t)length) {
      free(bytes);
      bytes = NULL;
    }
    *size = (size_t)length;
  }
  fclose(file);
  return bytes;
}

/* The lines bft_decode_rows hands over, held against the RGBA picture. */
struct rows {
  const unsigned char* rgba;
  int32_t next;
  int same;
};

static int take_row(void* user, int32_t y, const void* row, size_t size) {
  struct rows* rows = user;
  const unsigned char *bgra = row, *want = rows->rgba + (size_t)y * size;
  size_t i;
  if (y != rows->next++) rows->same = 0;
  for (i = 0; i < size; i += 4) {
    if (bgra[i] != want[i + 2] || bgra[i + 1] != want[i + 1] || bgra[i + 2] != want[i] ||
        bgra[i + 3] != want[i + 3]) {
      rows->same = 0;
    }
  }
  return 0;
}

/* Decodes `file` and holds it against `expected`: 1 when equal. */
static int same_picture(bft_decoder* decoder, const unsigned char* expected, size_t expected_size) {
  bft_info info;
  unsigned char* pixels;
  size_t size;
  struct rows rows;
  int same;
  if (bft_get_info(decoder, &info) != BFT_OK) return 0;
  size = (size_t)info.width * 4 * (size_t)info.height;
  if (size != expected_size || (pixels = malloc(size)) == NULL) return 0;
  same = bft_decode_image(decoder, pixels, size, 0, BFT_RGBA8) == BFT_OK &&
         memcmp(pixels, expected, size) == 0;
  free(pixels);
  rows.rgba = expected;
  rows.next = 0;
  rows.same = 1;
  return same && bft_decode_rows(decoder, take_row, &rows, BFT_BGRA8) == BFT_OK && rows.same &&
         rows.next == info.height;
}

int main(int argc, char** argv) {
  char path[4096], line[8192], tileset[4096], name[256], reason[512];
  int pictures = 0, refusals = 0, failures = 0;
  FILE* index;
  if (argc != 3) {
    fprintf(stderr, "usage: tileset_check FIXTURES_DIR BUILT_WITH\n");
    return 2;
  }
  snprintf(path, sizeof path, "%s/fixtures.json", argv[1]);
  index = fopen(path, "r");
  if (index == NULL) {
    perror(path);
    return 1;
  }
  while (fgets(line, sizeof line, index) != NULL) {
    size_t size = 0, expected_size = 0;
    unsigned char *file, *expected = NULL;
    bft_decoder* decoder;
    if (!field(line, "tileset", tileset, sizeof tileset)) continue;
    file = read_all(tileset, &size);
    decoder = bft_decoder_new();
    if (file == NULL || decoder == NULL || bft_set_buffer(decoder, file, size) != BFT_OK) {
      fprintf(stderr, "%s: cannot be read\n", tileset);
      ++failures;
    } else if (field(line, "reason", reason, sizeof reason)) {
      bft_info info;
      ++refusals;
      if (bft_get_info(decoder, &info) == BFT_OK ||
          strstr(bft_decoder_message(decoder), reason) == NULL) {
        fprintf(stderr, "%s: refused with \"%s\", not \"%s\"\n", tileset,
                bft_decoder_message(decoder), reason);
        ++failures;
      }
    } else if (field(line, "name", name, sizeof name)) {
      ++pictures;
      snprintf(path, sizeof path, "%s/%s.rgba", argv[1], name);
      expected = read_all(path, &expected_size);
      if (expected == NULL || !same_picture(decoder, expected, expected_size)) {
        fprintf(stderr, "%s: not the plug-in's picture (%s)\n", tileset,
                bft_decoder_message(decoder));
        ++failures;
      }
    }
    free(expected);
    bft_decoder_free(decoder);
    free(file);
  }
  fclose(index);
  printf(
      "libbrackenfold-tileset %s built with %s: %d pictures equal to the plug-in's lines, "
      "%d files refused with their reasons\n",
      bft_version(), argv[2], pictures, refusals);
  return failures == 0 && pictures > 0 && refusals > 0 ? 0 : 1;
}
