// The GIMP 3 file plug-in: GIMP opens tilesets through its load procedure,
// found by the extension or by the header, as one RGBA layer equal to the
// plug-in's picture, recording the tile type and count on the image; its
// export procedure makes a tileset of any picture through the core's
// encoder, with the recorded type and count unless told otherwise.
#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "format.h"
#include "input_file.h"
#include "tileset_decoder.h"
#include "tileset_encoder.h"

// The plug-in's class, as GIMP's plug-in machinery wants it; `ran` says
// whether one of its procedures has run in this process.
struct TilesetPlugIn {
  GimpPlugIn parent;
  bool ran;
};
struct TilesetPlugInClass {
  GimpPlugInClass parent;
};

namespace {

constexpr char kLoad[] = "file-brackenfold-tileset-load";
constexpr char kExport[] = "file-brackenfold-tileset-export";
// What the image keeps of the tileset it came from.
constexpr char kParasite[] = "brackenfold-tileset";
constexpr char kPixels[] = "R'G'B'A u8";

// GIMP ends a plug-in whose procedure has returned by sending it "quit",
// then closes its pipe 10 ms later and kills it. libgimp answers with a
// "quit" of its own after this function; an answer later than the close
// (a busy machine, half the runs) is written to a closed pipe and prints
// "gimp_flush(): error: Broken pipe". After a run there is nothing left to
// say or to keep, so the plug-in ends at once. (When GIMP only asked it for
// its procedures, it has not run, and answers as usual.)
void quit(GimpPlugIn* plugIn) {
  if (reinterpret_cast<TilesetPlugIn*>(plugIn)->ran) _exit(EXIT_SUCCESS);
}

void noteRun(GimpProcedure* procedure) {
  reinterpret_cast<TilesetPlugIn*>(gimp_procedure_get_plug_in(procedure))->ran = true;
}

// The one place a status becomes GIMP's answer.
GimpValueArray* failure(GimpProcedure* procedure, const std::string& message) {
  return gimp_procedure_new_return_values(
      procedure, GIMP_PDB_EXECUTION_ERROR,
      g_error_new_literal(G_FILE_ERROR, G_FILE_ERROR_FAILED, message.c_str()));
}

// RGBA pixels for a picture of this size, or null: a picture too large for
// memory is a failure to report, not a reason for the plug-in to die.
std::unique_ptr<uint8_t[]> rgbaPixels(int64_t width, int64_t height) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow)
                                        uint8_t[4 * static_cast<std::size_t>(width * height)]);
}

// GIMP's magic for a tileset's header, one alternative a tile type: the
// version field and (&) the tile type. GIMP reads a short big-endian.
std::string magics() {
  std::string text;
  const auto bigEndian = [](int16_t littleEndianValue) {
    return std::to_string(((littleEndianValue & 0xFF) << 8) | ((littleEndianValue >> 8) & 0xFF));
  };
  for (int16_t type = tst::kFirstTileType; type <= tst::kLastTileType; ++type) {
    if (!text.empty()) text += ",";
    text += std::to_string(tst::kVersionAt) + "&,short," + bigEndian(tst::kTilesetVersion) + "," +
            std::to_string(tst::kTileTypeAt) + ",short," + bigEndian(type);
  }
  return text;
}

GimpValueArray* load(GimpProcedure* procedure, GimpRunMode, GFile* file, GimpMetadata*,
                     GimpMetadataLoadFlags*, GimpProcedureConfig*, gpointer) {
  noteRun(procedure);
  gchar* path = g_file_get_path(file);
  std::string why;
  const files::FileStream stream = files::openForReading(path, &why);
  const std::string name = path != nullptr ? path : "the file";
  g_free(path);
  if (stream == nullptr) return failure(procedure, name + ": cannot be opened: " + why);
  files::FileSource source(stream.get());
  tst::Decoder decoder(source);
  tst::Status status = decoder.readHeader();
  std::unique_ptr<uint8_t[]> pixels;
  if (status.isOk()) {
    const tst::PictureGeometry& g = decoder.geometry();
    pixels = rgbaPixels(g.width, g.height);
    status = pixels == nullptr ? tst::Status::outOfMemory(g.width, g.height)
                               : decoder.decodeImage(pixels.get(), g.lineBytes());
  }
  if (!status.isOk()) return failure(procedure, name + ": " + tst::describe(status));

  const tst::PictureGeometry& g = decoder.geometry();
  GimpImage* image = gimp_image_new(g.width, g.height, GIMP_RGB);
  GimpLayer* layer = gimp_layer_new(image, "Tiles", g.width, g.height, GIMP_RGBA_IMAGE, 100,
                                    gimp_image_get_default_new_layer_mode(image));
  gimp_image_insert_layer(image, layer, nullptr, 0);
  GeglBuffer* buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(layer));
  const GeglRectangle whole{0, 0, g.width, g.height};
  gegl_buffer_set(buffer, &whole, 0, babl_format(kPixels), pixels.get(), GEGL_AUTO_ROWSTRIDE);
  g_object_unref(buffer);
  const tst::TilesetHeader& header = decoder.info().header;
  const std::string record = std::string(tst::kTileTypeKey) + "=" +
                             std::to_string(header.tileType) + " " + tst::kTileCountKey + "=" +
                             std::to_string(header.tileCount);
  GimpParasite* parasite = gimp_parasite_new(
      kParasite, GIMP_PARASITE_PERSISTENT, static_cast<guint32>(record.size() + 1), record.c_str());
  gimp_image_attach_parasite(image, parasite);
  gimp_parasite_free(parasite);

  GimpValueArray* values = gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
  GIMP_VALUES_SET_IMAGE(values, 1, image);
  return values;
}

// What the image recorded of the tileset it was loaded from: the parasite's
// text ("tile-type=1 tile-count=9"), kept while the core reads its values.
struct Record {
  std::string text;
  std::string typeOrigin =
      std::string("the ") + tst::kTileTypeKey + " in the image's parasite " + kParasite;
  std::string countOrigin =
      std::string("the ") + tst::kTileCountKey + " in the image's parasite " + kParasite;
};

// The value of `key` in the record's text, for the core to read by its rule;
// nothing given where the record has no such key.
tst::GivenSetting recordedValue(const Record& record, const char* key, const std::string& origin) {
  const std::string name = std::string(key) + "=";
  std::size_t at = 0;
  while (at < record.text.size()) {
    const std::size_t end = std::min(record.text.find(' ', at), record.text.size());
    if (record.text.compare(at, name.size(), name) == 0 && end - at >= name.size()) {
      return tst::GivenSetting::text(record.text.data() + at + name.size(), end - at - name.size(),
                                     origin.c_str());
    }
    at = end + 1;
  }
  return {};
}

// The image's record, read into `request`.
void recorded(GimpImage* image, Record& record, tst::SaveRequest& request) {
  GimpParasite* parasite = gimp_image_get_parasite(image, kParasite);
  if (parasite == nullptr) return;
  guint32 size = 0;
  const auto* data = static_cast<const char*>(gimp_parasite_get_data(parasite, &size));
  record.text.assign(data, size);
  record.text.resize(std::min(record.text.find('\0'), record.text.size()));
  gimp_parasite_free(parasite);
  request.recordedType = recordedValue(record, tst::kTileTypeKey, record.typeOrigin);
  request.recordedCount = recordedValue(record, tst::kTileCountKey, record.countOrigin);
}

// The picture an export writes: the export image GIMP makes of the image
// (one RGBA layer), read as RGBA pixels. It deletes the export image when
// GIMP made one for this export.
class ExportPicture {
 public:
  ExportPicture(GimpExportOptions* options, GimpImage* image)
      : image_(image), made_(gimp_export_options_get_image(options, &image_)) {
    GimpLayer** layers = gimp_image_get_layers(image_);
    GimpDrawable* drawable = GIMP_DRAWABLE(layers[0]);
    g_free(layers);
    width_ = gimp_drawable_get_width(drawable);
    height_ = gimp_drawable_get_height(drawable);
    pixels_ = rgbaPixels(width_, height_);
    if (pixels_ == nullptr) return;
    GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
    const GeglRectangle whole{0, 0, width_, height_};
    gegl_buffer_get(buffer, &whole, 1.0, babl_format(kPixels), pixels_.get(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
    g_object_unref(buffer);
  }
  ~ExportPicture() {
    if (made_ == GIMP_EXPORT_EXPORT) gimp_image_delete(image_);
  }
  ExportPicture(const ExportPicture&) = delete;
  ExportPicture& operator=(const ExportPicture&) = delete;

  // Null when the picture is too large for memory.
  const uint8_t* pixels() const { return pixels_.get(); }
  tst::PictureView view() const {
    return {pixels_.get(), width_, height_, 4 * static_cast<std::size_t>(width_)};
  }
  tst::Status tooLarge() const { return tst::Status::outOfMemory(width_, height_); }

 private:
  GimpImage* image_;
  GimpExportReturn made_;
  int width_ = 0, height_ = 0;
  std::unique_ptr<uint8_t[]> pixels_;
};

// What the export dialog offers: the tile type and count the image recorded
// when it was loaded, else those png2tst would choose for this picture; and
// when the user picks another type, the count png2tst would choose for that
// type. Where no choice can be made, "0", which leaves the choice (or the
// reason there is none) to the export.
struct SettingsOffer {
  tst::PictureView view;
  tst::SaveRequest recorded;  // what the image recorded, nothing asked
  GimpProcedureConfig* config;
};

// The type and count a save of `request` would use: those of the tileset
// the core makes of the picture, or none where it makes none.
tst::EncodeSettings wouldUse(const SettingsOffer& offer, const tst::SaveRequest& request) {
  tst::EncodeSettings settled;
  tst::TilesetBytes scratch;
  if (!tst::saveTileset(offer.view, request, scratch, &settled).isOk()) return {};
  return settled;
}

void offerCount(GObject*, GParamSpec*, gpointer data) {
  const auto* offer = static_cast<const SettingsOffer*>(data);
  gint type = 0;
  g_object_get(offer->config, tst::kTileTypeKey, &type, nullptr);
  tst::SaveRequest request = offer->recorded;
  request.tileType = type;
  const int32_t count = type == 0 ? 0 : wouldUse(*offer, request).tileCount;
  g_object_set(offer->config, tst::kTileCountKey, count, nullptr);
}

void offerSettings(const SettingsOffer& offer) {
  const tst::EncodeSettings settled = wouldUse(offer, offer.recorded);
  g_object_set(offer.config, tst::kTileTypeKey, settled.tileType, tst::kTileCountKey,
               settled.tileCount, nullptr);
}

// GIMP's export dialog for tilesets ("Export Image as Brackenfold
// Tileset"), offering `offer`: whether the user confirmed it.
bool confirmSettings(GimpProcedure* procedure, const SettingsOffer& offer, GimpImage* image) {
  offerSettings(offer);
  gimp_ui_init(kExport);
  GtkWidget* dialog =
      gimp_export_procedure_dialog_new(GIMP_EXPORT_PROCEDURE(procedure), offer.config, image);
  gimp_procedure_dialog_fill(GIMP_PROCEDURE_DIALOG(dialog), nullptr);
  const gulong handler =
      g_signal_connect(offer.config, (std::string("notify::") + tst::kTileTypeKey).c_str(),
                       G_CALLBACK(offerCount), const_cast<SettingsOffer*>(&offer));
  const bool go = gimp_procedure_dialog_run(GIMP_PROCEDURE_DIALOG(dialog));
  g_signal_handler_disconnect(offer.config, handler);
  gtk_widget_destroy(dialog);
  return go;
}

GimpValueArray* exportTileset(GimpProcedure* procedure, GimpRunMode runMode, GimpImage* image,
                              GFile* file, GimpExportOptions* options, GimpMetadata*,
                              GimpProcedureConfig* config, gpointer) {
  noteRun(procedure);
  tst::SaveRequest request;
  Record record;  // what `request` reads the record from, kept to the end
  recorded(image, record, request);
  const ExportPicture picture(options, image);
  if (picture.pixels() == nullptr) return failure(procedure, tst::describe(picture.tooLarge()));
  if (runMode == GIMP_RUN_INTERACTIVE &&
      !confirmSettings(procedure, SettingsOffer{picture.view(), request, config}, image))
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_CANCEL, nullptr);
  // The arguments (GIMP keeps them in range; 0 is none).
  gint askedType = 0, askedCount = 0;
  g_object_get(config, tst::kTileTypeKey, &askedType, tst::kTileCountKey, &askedCount, nullptr);
  request.tileType = askedType;
  request.tileCount = askedCount;

  tst::TilesetBytes tileset;
  // A refusal writes nothing: GIMP shows the reason, and no file is made.
  const tst::Status status = tst::saveTileset(picture.view(), request, tileset);
  if (!status.isOk()) return failure(procedure, tst::describe(status));
  GError* error = nullptr;
  // Written whole to a temporary file beside it, then renamed over it.
  if (!g_file_replace_contents(file, reinterpret_cast<const char*>(tileset.data()), tileset.size(),
                               nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr, &error)) {
    return gimp_procedure_new_return_values(procedure, GIMP_PDB_EXECUTION_ERROR, error);
  }
  return gimp_procedure_new_return_values(procedure, GIMP_PDB_SUCCESS, nullptr);
}

GList* queryProcedures(GimpPlugIn*) {
  return g_list_append(g_list_append(nullptr, g_strdup(kLoad)), g_strdup(kExport));
}

GimpProcedure* createProcedure(GimpPlugIn* plugIn, const gchar* name) {
  GimpProcedure* procedure = nullptr;
  if (g_strcmp0(name, kLoad) == 0) {
    procedure =
        gimp_load_procedure_new(plugIn, name, GIMP_PDB_PROC_TYPE_PLUGIN, load, nullptr, nullptr);
    gimp_procedure_set_documentation(procedure, "Loads Brackenfold tilesets",
                                     "Opens a tileset as one RGBA layer: its tiles side by side, "
                                     "the key colour transparent.",
                                     name);
    gimp_file_procedure_set_magics(GIMP_FILE_PROCEDURE(procedure), magics().c_str());
  } else if (g_strcmp0(name, kExport) == 0) {
    procedure = gimp_export_procedure_new(plugIn, name, GIMP_PDB_PROC_TYPE_PLUGIN, FALSE,
                                          exportTileset, nullptr, nullptr);
    gimp_procedure_set_image_types(procedure, "*");
    gimp_procedure_set_documentation(procedure, "Exports Brackenfold tilesets",
                                     "Makes a tileset of the picture: its tile places become the "
                                     "tiles, transparent pixels the key colour.",
                                     name);
    gimp_export_procedure_set_capabilities(
        GIMP_EXPORT_PROCEDURE(procedure),
        static_cast<GimpExportCapabilities>(GIMP_EXPORT_CAN_HANDLE_RGB |
                                            GIMP_EXPORT_CAN_HANDLE_ALPHA),
        nullptr, nullptr, nullptr);
    gimp_procedure_add_int_argument(procedure, tst::kTileTypeKey, "Tile _type",
                                    "1 to 6; 0 for the type the image was loaded with, or one its "
                                    "size fits",
                                    0, tst::kLastTileType, 0, G_PARAM_READWRITE);
    gimp_procedure_add_int_argument(procedure, tst::kTileCountKey, "Tile c_ount",
                                    "1 to 32767; 0 for the count the image was loaded with, or the "
                                    "last tile place that shows anything",
                                    0, tst::kMaxTileCount, 0, G_PARAM_READWRITE);
  } else {
    return nullptr;
  }
  gimp_procedure_set_menu_label(procedure, tst::kFormatLabel);
  // The name GIMP's export dialog is titled with; without it GIMP makes no
  // dialog at all.
  gimp_file_procedure_set_format_name(GIMP_FILE_PROCEDURE(procedure), tst::kFormatLabel);
  gimp_procedure_set_attribution(procedure, "The Brackenfold Tileset plug-in authors",
                                 "The Brackenfold Tileset plug-in authors", "2026");
  gimp_file_procedure_set_mime_types(GIMP_FILE_PROCEDURE(procedure), tst::kMimeType);
  gimp_file_procedure_set_extensions(GIMP_FILE_PROCEDURE(procedure), tst::kFileExtension);
  return procedure;
}

gboolean noTranslations(GimpPlugIn*, const gchar*, gchar**, gchar**) {
  return FALSE;
}

}  // namespace

G_DEFINE_TYPE(TilesetPlugIn, tileset_plug_in, GIMP_TYPE_PLUG_IN)

static void tileset_plug_in_class_init(TilesetPlugInClass* klass) {
  GimpPlugInClass* plugIn = GIMP_PLUG_IN_CLASS(klass);
  plugIn->query_procedures = queryProcedures;
  plugIn->create_procedure = createProcedure;
  plugIn->set_i18n = noTranslations;
  plugIn->quit = quit;
}

static void tileset_plug_in_init(TilesetPlugIn* plugIn) {
  plugIn->ran = false;
}

GIMP_MAIN(tileset_plug_in_get_type())
