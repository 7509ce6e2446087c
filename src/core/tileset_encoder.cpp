#include "tileset_encoder.h"

#include <new>

#include "tileset_header.h"

namespace tst {
namespace {

// Whether any pixel of tile place `tile` of strip `strip` is opaque.
bool placeHoldsOpaque(const PictureView& p, const PictureGeometry& g, int32_t strip, int32_t tile,
                      AlphaCutoff cutoff) {
  for (int32_t y = 0; y < g.tileSize; ++y) {
    const uint8_t* line = p.pixels + static_cast<std::size_t>(strip * g.tileSize + y) * p.stride;
    for (int32_t x = tile * g.tileSize; x < (tile + 1) * g.tileSize; ++x) {
      // Alpha the encoder would refuse counts too: the place is not empty.
      const uint8_t alpha = line[4 * static_cast<std::size_t>(x) + 3];
      if (cutoff == 0 ? alpha != 0 : alpha >= cutoff) return true;
    }
  }
  return false;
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

Status chooseTileCount(const PictureView& picture, int32_t tileType, AlphaCutoff cutoff,
                       int32_t& count) {
  const int32_t tileSize = tileSizeForType(tileType);
  if (tileSize == 0) return Status::noSuchTileType(tileType);
  const CountRange fits = countsThatFit(tileSize, picture.width, picture.height);
  if (fits.empty()) return Status::sizeFitsNoCount(picture.width, picture.height, tileSize);
  const PictureGeometry g = layOut(tileSize, fits.fewest);
  int32_t last = -1;  // the last place that holds an opaque pixel
  for (int32_t strip = g.strips() - 1; strip >= 0 && last < 0; --strip) {
    for (int32_t tile = g.tilesPerStrip() - 1; tile >= 0 && last < 0; --tile) {
      if (placeHoldsOpaque(picture, g, strip, tile, cutoff))
        last = strip * g.tilesPerStrip() + tile;
    }
  }
  if (last + 1 > fits.most) return Status::countNeeded(last, fits.most);
  count = last + 1 > fits.fewest ? last + 1 : fits.fewest;
  return Status::ok();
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

Status settleSettings(const PictureView& picture, const SaveRequest& request,
                      EncodeSettings& settings) {
  Status status = readSaveRequest(request, settings);
  if (!status.isOk()) return status;
  if (settings.tileType == 0 && request.chooseType) {
    settings.tileType = chooseTileType(picture.width, picture.height);
    if (settings.tileType == 0)
      return Status::sizeFitsNoCount(picture.width, picture.height, kLargeTile);
  }
  if (settings.tileType == 0) return Status::typeNeeded();
  if (settings.tileCount != 0) return Status::ok();
  return chooseTileCount(picture, settings.tileType, settings.alphaCutoff, settings.tileCount);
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
  const int64_t tileBytes = int64_t{tileSize} * tileSize * kBytesPerFilePixel;
  const int32_t places = g.strips() * g.tilesPerStrip();
  std::unique_ptr<uint8_t[]> bytes(
      new (std::nothrow) uint8_t[static_cast<std::size_t>(kHeaderSize + places * tileBytes)]);
  if (bytes == nullptr) return Status::outOfMemory(g.width, g.height);
  writeHeader({kTilesetVersion, static_cast<int16_t>(settings.tileCount),
               static_cast<int16_t>(settings.tileType)},
              bytes.get());
  const DecodePath path = fastestDecodePath();
  int64_t keep = settings.tileCount;         // tiles written: the counted ones, and any past them
  bool opaqueTiles[kMaxWidth / kSmallTile];  // the most tiles a strip holds
  for (int32_t strip = 0; strip < g.strips(); ++strip) {
    const uint8_t* lines =
        picture.pixels + static_cast<std::size_t>(strip) * tileSize * picture.stride;
    for (bool& o : opaqueTiles) o = false;
    if (!encodeStrip(path, lines, picture.stride, g.width, tileSize, settings.alphaCutoff,
                     bytes.get() + g.stripOffset(strip), opaqueTiles)) {
      return findEncodingFault(lines, picture.stride, g.width, tileSize, settings.alphaCutoff,
                               strip * tileSize);
    }
    for (int32_t tile = 0; tile < g.tilesPerStrip(); ++tile) {
      const int64_t place = int64_t{strip} * g.tilesPerStrip() + tile;
      if (opaqueTiles[tile] && place + 1 > keep) keep = place + 1;
    }
  }
  file.bytes_ = std::move(bytes);
  file.size_ = static_cast<std::size_t>(kHeaderSize + keep * tileBytes);
  return Status::ok();
}

Status saveTileset(const PictureView& picture, const SaveRequest& request, TilesetBytes& file,
                   EncodeSettings* settled) {
  file = TilesetBytes();
  EncodeSettings settings;
  Status status = settleSettings(picture, request, settings);
  if (status.isOk()) status = encodeTileset(picture, settings, file);
  if (settled != nullptr) *settled = settings;
  return status;
}

}  // namespace tst
