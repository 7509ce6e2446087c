// Making one tileset of one PNG: the picture read whole and exact, its tile
// type and count from the options, the PNG's record or the picture itself,
// then encoded in memory, so that nothing is written unless all of it can be.
#pragma once

#include <sys/types.h>

#include "jobs.h"
#include "options.h"
#include "png_decoder.h"
#include "reporter.h"
#include "status.h"
#include "temporary_files.h"

namespace png2tst {

// The tile type a PNG records, read by the core's rule: kOk with the type,
// or 0 where it records none; or the refusal of a record that is no type.
tst::Status recordedTypeInPng(const pngread::DecodedPicture& picture, int32_t& type);

class Converter {
 public:
  Converter(const Options& options, mode_t newFileMode, files::TemporaryFiles& temporaries,
            batch::Reporter& reporter)
      : options_(options),
        newFileMode_(newFileMode),
        temporaries_(temporaries),
        reporter_(reporter) {}

  batch::Said run(const batch::Job& job, bool& ok) const;

 private:
  // A folder of tiles (--tiles), made into the tileset they are the tiles of.
  batch::Said runTiles(const batch::Job& job, bool& ok) const;

  const Options& options_;
  mode_t newFileMode_;
  files::TemporaryFiles& temporaries_;
  batch::Reporter& reporter_;
};

}  // namespace png2tst
