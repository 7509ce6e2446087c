#include "tileset_thumbnail.h"

#include <memory>
#include <new>

#include "area_scaler.h"
#include "file_identity.h"
#include "input_file.h"
#include "output_file.h"
#include "png_encoder.h"
#include "tileset_decoder.h"

namespace thumb {
namespace {

bool scale(const std::string& input, const std::string& output, int32_t longest,
           files::TemporaryFiles& temporaries, std::string& error) {
  const auto about = [&error](const std::string& file, const std::string& reason) {
    error = file + ": " + reason;
    return false;
  };
  if (files::identify(output).sameFile(files::identify(input)))
    return about(output, "the output is the input itself");

  std::string why;
  const files::FileStream file = files::openForReading(input.c_str(), &why);
  if (file == nullptr) return about(input, why);
  files::FileSource source(file.get());
  tst::Decoder decoder(source);
  const tst::Status header = decoder.readHeader();
  if (!header.isOk()) return about(input, tst::describe(header));

  const tst::PictureGeometry& g = decoder.geometry();
  const Size picture{g.width, g.height};
  const Size thumbnail = thumbnailSize(picture, longest);
  const std::unique_ptr<files::OutputFile> out =
      files::OutputFile::open(output, files::newFileMode(), temporaries, why);
  if (out == nullptr) return about(output, "cannot be written: " + why);
  pngwrite::PngEncoder png;
  const auto cannotWrite = [&] { return about(output, "cannot be written: " + png.error()); };
  if (!png.beginRgba(out->stream(), static_cast<uint32_t>(thumbnail.width),
                     static_cast<uint32_t>(thumbnail.height))) {
    return cannotWrite();
  }
  AreaScaler scaler(picture, thumbnail,
                    [&png](const uint8_t* line) { return png.writeLine(line); });
  const tst::Status decoded =
      decoder.decodeRows([&scaler](int32_t, const uint8_t* line) { return scaler.addLine(line); });
  if (decoded.code() == tst::Status::Code::kOutputFailed) return cannotWrite();
  if (!decoded.isOk()) return about(input, tst::describe(decoded));
  if (!png.finish()) return cannotWrite();
  if (!out->finish(why)) return about(output, "cannot be written: " + why);
  return true;
}

}  // namespace

bool writeThumbnail(const std::string& input, const std::string& output, int32_t longest,
                    files::TemporaryFiles& temporaries, std::string& error) {
  try {
    return scale(input, output, longest, temporaries, error);
  } catch (const std::bad_alloc&) {
    error = input + ": not enough memory to make its thumbnail";
    return false;
  }
}

}  // namespace thumb
