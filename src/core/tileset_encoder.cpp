#include "tileset_encoder.h"

#include <new>

#include "tileset_header.h"

namespace tst {
namespace {

// Encodes `picture`, laid out as `g` (its size checked), in one pass that
// reads each pixel once: kOk with the file's bytes and length, and `count`
// settled. A `count` of 0 is chosen from the pixels as this pass reads them,
// within `fits`: the fewest tiles the size allows, or more, to count the
// last place that holds an opaque pixel (kCountNeeded past the most). Tile
// places past the count that hold opaque pixels are written after the
// counted tiles. So the header and the tiles come from the same read, even
// where another thread changes the picture meanwhile.
Status encodeLaidOut(const PictureView& picture, const PictureGeometry& g, int32_t tileType,
                     CountRange fits, AlphaCutoff cutoff, int32_t& count,
                     std::unique_ptr<uint8_t[]>& file, std::size_t& size) {
  const int64_t tileBytes = g.tileBytes();
  const int32_t places = g.places();
  std::unique_ptr<uint8_t[]> bytes(
      new (std::nothrow) uint8_t[static_cast<std::size_t>(kHeaderSize + places * tileBytes)]);
  if (bytes == nullptr) return Status::outOfMemory(g.width, g.height);
  const DecodePath path = fastestDecodePath();
  int64_t shown = 0;                         // places up to the last that holds an opaque pixel
  bool opaqueTiles[kMaxWidth / kSmallTile];  // the most tiles a strip holds
  for (int32_t strip = 0; strip < g.strips(); ++strip) {
    const uint8_t* lines =
        picture.pixels + static_cast<std::size_t>(strip) * g.tileSize * picture.stride;
    for (bool& o : opaqueTiles) o = false;
    const Status status =
        encodeStrip(path, lines, picture.stride, g.width, g.tileSize, cutoff, strip * g.tileSize,
                    bytes.get() + g.stripOffset(strip), opaqueTiles);
    if (!status.isOk()) return status;
    for (int32_t tile = 0; tile < g.tilesPerStrip(); ++tile) {
      if (opaqueTiles[tile]) shown = int64_t{strip} * g.tilesPerStrip() + tile + 1;
    }
  }
  if (count == 0) {
    if (shown > fits.most) return Status::countNeeded(shown - 1, fits.most);
    count = shown > fits.fewest ? static_cast<int32_t>(shown) : fits.fewest;
  }
  writeHeader({kTilesetVersion, static_cast<int16_t>(count), static_cast<int16_t>(tileType)},
              bytes.get());
  file = std::move(bytes);
  size = static_cast<std::size_t>(kHeaderSize + (shown > count ? shown : count) * tileBytes);
  return Status::ok();
}

}  // namespace

CountRange countsThatFit(int32_t tileSize, int32_t width, int32_t height) {
  CountRange none;
  if (tileSize <= 0 || width <= 0 || height <= 0 || width % tileSize != 0 ||
      height % tileSize != 0 || width > kMaxWidth) {
    return none;
  }
  if (height == tileSize && width / tileSize <= kTilesPerRow) {
    return {width / tileSize, width / tileSize};  // one row of up to nine tiles
  }
  if (width != kMaxWidth || height / tileSize < 2) return none;
  const int32_t rows = height / tileSize;
  CountRange fits{kTilesPerRow * (rows - 1) + 1, kTilesPerRow * rows};
  if (fits.most > kMaxTileCount) fits.most = kMaxTileCount;
  return fits;
}

int32_t chooseTileType(int32_t width, int32_t height) {
  if (!countsThatFit(kLargeTile, width, height).empty()) return 1;
  if (!countsThatFit(kSmallTile, width, height).empty()) return 2;
  return 0;
}

Status readSaveRequest(const SaveRequest& request, EncodeSettings& settings) {
  settings = EncodeSettings();
  settings.alphaCutoff = request.alphaCutoff;
  Status status = readTileType(request.tileType, settings.tileType);
  if (!status.isOk()) return status;
  // The record's type: read strictly where it is the type used; where the
  // request overrides it, only to tell whether the record's count applies
  // (an unreadable type is another type, and its count does not).
  int32_t recordedType = 0;
  const Status recorded = readTileType(request.recordedType, recordedType);
  if (settings.tileType == 0) {
    if (!recorded.isOk()) return recorded;
    settings.tileType = recordedType;
  }
  status = readTileCount(request.tileCount, settings.tileCount);
  if (!status.isOk() || settings.tileCount != 0) return status;
  const bool countApplies =
      !request.recordedType.given() || (recorded.isOk() && recordedType == settings.tileType);
  if (countApplies) status = readTileCount(request.recordedCount, settings.tileCount);
  return status;
}

Status encodeTileset(const PictureView& picture, const EncodeSettings& settings,
                     TilesetBytes& file) {
  file = TilesetBytes();
  const int32_t tileSize = tileSizeForType(settings.tileType);
  if (tileSize == 0) return Status::noSuchTileType(settings.tileType);
  if (settings.tileCount < kFirstTileCount || settings.tileCount > kMaxTileCount)
    return Status::tileCountRange(settings.tileCount);
  const PictureGeometry g = layOut(tileSize, settings.tileCount);
  if (picture.width != g.width || picture.height != g.height) {
    return Status::sizeFitsNotCount(picture.width, picture.height, tileSize, settings.tileCount);
  }
  int32_t count = settings.tileCount;
  return encodeLaidOut(picture, g, settings.tileType, {count, count}, settings.alphaCutoff, count,
                       file.bytes_, file.size_);
}

Status saveTileset(const PictureView& picture, const SaveRequest& request, TilesetBytes& file,
                   EncodeSettings* settled) {
  file = TilesetBytes();
  EncodeSettings settings;
  Status status = readSaveRequest(request, settings);
  if (status.isOk() && settings.tileType == 0) {
    if (!request.chooseType)
      status = Status::typeNeeded();
    else if ((settings.tileType = chooseTileType(picture.width, picture.height)) == 0)
      status = Status::sizeFitsNoCount(picture.width, picture.height, kLargeTile);
  }
  if (status.isOk() && settings.tileCount != 0) {
    status = encodeTileset(picture, settings, file);
  } else if (status.isOk()) {
    // The count the picture shows, chosen in the pass that encodes it.
    const int32_t tileSize = tileSizeForType(settings.tileType);
    const CountRange fits = countsThatFit(tileSize, picture.width, picture.height);
    status = fits.empty()
                 ? Status::sizeFitsNoCount(picture.width, picture.height, tileSize)
                 : encodeLaidOut(picture, layOut(tileSize, fits.fewest), settings.tileType, fits,
                                 settings.alphaCutoff, settings.tileCount, file.bytes_, file.size_);
  }
  if (settled != nullptr) *settled = settings;
  return status;
}

}  // namespace tst
