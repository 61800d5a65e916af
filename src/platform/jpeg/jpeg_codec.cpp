#include "platform/jpeg/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
// After jpeglib.h, which it builds on.
#include <jerror.h>

#include "platform/bitmap/orientation.h"
#include "platform/bitmap/row_bands.h"
#include "platform/colour/icc.h"
#include "platform/input_limits.h"
#include "platform/jpeg/jpeg_markers.h"

namespace pelora {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return. We jump back to the
// phase that called libjpeg and raise an exception there. Each phase function below keeps only
// trivially destructible locals between its setjmp and its libjpeg calls, so the jump skips no
// destructor; everything with a destructor lives in the caller.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  char first_warning[JMSG_LENGTH_MAX];
  int warnings;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Corrupt-data warnings are counted and the first kept; decoding goes on as djpeg does, so a
// damaged file still shows what can be recovered. Trace messages are dropped.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (err->warnings == 0) (*cinfo->err->format_message)(cinfo, err->first_warning);
  ++err->warnings;
  ++cinfo->err->num_warnings;
}

void OutputMessage(j_common_ptr) {}

void InitErrorManager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.message[0] = '\0';
  err.first_warning[0] = '\0';
  err.warnings = 0;
}

// ---- compression ----------------------------------------------------------------------------

// The compressed bytes go into memory reserved up front for the size they are likely to reach,
// and the buffer grows through that reservation a block at a time. Memory that is never written
// is never touched, and growing never copies or clears again what is already there: a large
// buffer that doubled its way up would fault in and clear about twice the final size in fresh
// pages, each of which costs far more than the bytes written into it.
struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* bytes;
  size_t reserve;
};

constexpr size_t kOutputBlock = 64 * 1024;

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  bool ok = true;
  try {
    dest->bytes->reserve(std::max(dest->reserve, kOutputBlock));
    dest->bytes->resize(kOutputBlock);
  } catch (...) {
    ok = false;
  }
  if (!ok) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = dest->bytes->data();
  dest->pub.free_in_buffer = dest->bytes->size();
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  const size_t used = dest->bytes->size();
  bool ok = true;
  try {
    dest->bytes->resize(used + std::max(kOutputBlock, used / 4));
  } catch (...) {
    ok = false;
  }
  if (!ok) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
  dest->pub.next_output_byte = dest->bytes->data() + used;
  dest->pub.free_in_buffer = dest->bytes->size() - used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  dest->bytes->resize(dest->bytes->size() - dest->pub.free_in_buffer);
}

struct CompressSession {
  ErrorManager err;
  jpeg_compress_struct cinfo;
  VectorDestination dest;
  bool created = false;
  CompressSession() = default;
  CompressSession(const CompressSession&) = delete;
  CompressSession& operator=(const CompressSession&) = delete;
  ~CompressSession() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

// Feeds the compressor the rows `source` hands out into `rows`, top first.
void RunCompress(CompressSession& s, int width, int height, const TJPEGRowSource& source,
                 std::vector<const uint8_t*>& rows, const TJPEGCompressSettings& settings) {
  j_compress_ptr cinfo = &s.cinfo;
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  jpeg_create_compress(cinfo);
  s.created = true;
  cinfo->mem->max_memory_to_use = kMaxJPEGWorkingMemory;
  s.dest.pub.init_destination = InitDestination;
  s.dest.pub.empty_output_buffer = EmptyOutputBuffer;
  s.dest.pub.term_destination = TermDestination;
  cinfo->dest = &s.dest.pub;
  cinfo->image_width = static_cast<JDIMENSION>(width);
  cinfo->image_height = static_cast<JDIMENSION>(height);
  // The colour space is RGB; libjpeg-turbo reads it straight from our blue-green-red rows,
  // which gives the same coefficients as converting to RGB order first.
  cinfo->input_components = 3;
  cinfo->in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, settings.quality, TRUE);
  if (settings.grayscale) jpeg_set_colorspace(cinfo, JCS_GRAYSCALE);
  if (settings.progressive) jpeg_simple_progression(cinfo);
  if (settings.optimize) cinfo->optimize_coding = TRUE;
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    const int first = static_cast<int>(cinfo->next_scanline);
    const int most = std::min(static_cast<int>(rows.size()), height - first);
    const int given = std::clamp(source(first, most, rows.data()), 1, most);
    jpeg_write_scanlines(cinfo, const_cast<JSAMPARRAY>(rows.data()),
                         static_cast<JDIMENSION>(given));
  }
  jpeg_finish_compress(cinfo);
}

// ---- decompression --------------------------------------------------------------------------

struct ProgressManager {
  jpeg_progress_mgr pub;
  const TJPEGProgressFn* callback;
  int last_percent;
};

void ReportProgress(j_common_ptr cinfo) {
  auto* progress = reinterpret_cast<ProgressManager*>(cinfo->progress);
  if (cinfo->is_decompressor) {
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxJPEGScans) {
      auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
      std::snprintf(err->message, sizeof err->message, "JPEG: more than %d scans", kMaxJPEGScans);
      std::longjmp(err->jump, 1);
    }
  }
  const jpeg_progress_mgr& p = progress->pub;
  if (p.pass_limit <= 0 || p.total_passes <= 0 || progress->callback == nullptr ||
      !*progress->callback) {
    return;
  }
  const double done = p.completed_passes + static_cast<double>(p.pass_counter) / p.pass_limit;
  const int percent = static_cast<int>(done * 100.0 / p.total_passes);
  if (percent == progress->last_percent) return;
  progress->last_percent = percent;
  try {
    (*progress->callback)(percent > 100 ? 100 : percent);
  } catch (...) {
    // A progress display must never end a decode.
  }
}

struct DecompressSession {
  ErrorManager err;
  jpeg_decompress_struct cinfo;
  ProgressManager progress;
  bool created = false;
  DecompressSession() = default;
  DecompressSession(const DecompressSession&) = delete;
  DecompressSession& operator=(const DecompressSession&) = delete;
  ~DecompressSession() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

void OpenDecompress(DecompressSession& s, const uint8_t* data, size_t size,
                    const TJPEGProgressFn* callback) {
  j_decompress_ptr cinfo = &s.cinfo;
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  jpeg_create_decompress(cinfo);
  s.created = true;
  cinfo->mem->max_memory_to_use = kMaxJPEGWorkingMemory;
  s.progress.pub.progress_monitor = ReportProgress;
  s.progress.callback = callback;
  s.progress.last_percent = -1;
  cinfo->progress = &s.progress.pub;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  SaveMetadataMarkers(cinfo);
  jpeg_read_header(cinfo, TRUE);
}

void InitSession(DecompressSession& s) {
  InitErrorManager(s.err);
  s.cinfo.err = &s.err.pub;
}

// Settings that hold for the whole decode; returns whether the output is quantised to 8 bits.
bool ConfigureDecode(DecompressSession& s, const TJPEGDecodeSettings& settings) {
  j_decompress_ptr cinfo = &s.cinfo;
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  if (cinfo->num_components != 1 && cinfo->num_components != 3 && cinfo->num_components != 4) {
    ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
  }
  cinfo->scale_num = 1;
  cinfo->scale_denom = static_cast<unsigned int>(settings.scale_denom);
  cinfo->do_block_smoothing = settings.smoothing ? TRUE : FALSE;
  // libjpeg turns YCCK into CMYK but makes no RGB of either: the rows come out as inks and
  // are converted as they come (see DecodeJPEG); 8 bits and grey are made afterwards.
  const bool cmyk = cinfo->num_components == 4;
  if (cmyk) cinfo->out_color_space = JCS_CMYK;
  if (settings.grayscale && !cmyk) cinfo->out_color_space = JCS_GRAYSCALE;
  const bool quantize = !cmyk && (settings.eight_bit || cinfo->out_color_space == JCS_GRAYSCALE);
  if (quantize) {
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = 236;
  } else if (!cmyk) {
    cinfo->out_color_space = JCS_EXT_BGR;
  }
  if (settings.fast) {
    cinfo->dct_method = JDCT_IFAST;
    cinfo->dither_mode = JDITHER_ORDERED;
    cinfo->two_pass_quantize = FALSE;
  }
  cinfo->buffered_image =
      settings.progressive_display && jpeg_has_multiple_scans(cinfo) ? TRUE : FALSE;
  if (cinfo->buffered_image && quantize) {
    cinfo->enable_1pass_quant = TRUE;
    cinfo->enable_2pass_quant = cinfo->two_pass_quantize;
  }
  jpeg_calc_output_dimensions(cinfo);
  return quantize;
}

void StartDecompress(DecompressSession& s) {
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  jpeg_start_decompress(&s.cinfo);
}

// Reads the rows of one output pass into `rows`: the picture's own rows, or with `band` rows a
// band that is filled anew each time. `taken` gets the first row and the count of each call.
void ReadRows(DecompressSession& s, JSAMPROW* rows, JDIMENSION band,
              const std::function<void(int, int)>& taken) {
  j_decompress_ptr cinfo = &s.cinfo;
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  while (cinfo->output_scanline < cinfo->output_height) {
    const JDIMENSION first = cinfo->output_scanline;
    if (band == 0) {
      jpeg_read_scanlines(cinfo, rows + first, cinfo->output_height - first);
    } else {
      // libjpeg hands out a few rows a call; a band is filled before it is taken.
      const JDIMENSION last = std::min(first + band, cinfo->output_height);
      while (cinfo->output_scanline < last &&
             jpeg_read_scanlines(cinfo, rows + (cinfo->output_scanline - first),
                                 last - cinfo->output_scanline) > 0) {
      }
    }
    if (taken) taken(static_cast<int>(first), static_cast<int>(cinfo->output_scanline - first));
  }
}

// The embedded profile put together by libjpeg-turbo from its APP2 chunks (none when there is
// none or its chunks do not add up).
std::vector<uint8_t> ReadProfile(DecompressSession& s) {
  j_decompress_ptr cinfo = &s.cinfo;
  std::vector<uint8_t> profile;
  JOCTET* icc = nullptr;
  unsigned int length = 0;
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  if (!jpeg_read_icc_profile(cinfo, &icc, &length)) return profile;
  std::unique_ptr<JOCTET, decltype(&std::free)> owned(icc, &std::free);
  profile.assign(icc, icc + length);
  return profile;
}

void FinishDecompress(DecompressSession& s) {
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  jpeg_finish_decompress(&s.cinfo);
}

// Output passes of buffered-image mode: the intermediate ones fast and one-pass quantised, the
// last (after the final scan) with the caller's settings.
bool StartOutputPass(DecompressSession& s, const TJPEGDecodeSettings& settings,
                     bool two_pass_final) {
  j_decompress_ptr cinfo = &s.cinfo;
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  const bool final_pass = jpeg_input_complete(cinfo);
  if (final_pass) {
    cinfo->dct_method = settings.fast ? JDCT_IFAST : JDCT_ISLOW;
    cinfo->dither_mode = settings.fast ? JDITHER_ORDERED : JDITHER_FS;
    cinfo->two_pass_quantize = two_pass_final ? TRUE : FALSE;
    if (two_pass_final) cinfo->colormap = nullptr;
  } else {
    cinfo->dct_method = JDCT_IFAST;
    cinfo->dither_mode = JDITHER_ORDERED;
    cinfo->two_pass_quantize = FALSE;
  }
  jpeg_start_output(cinfo, cinfo->input_scan_number);
  return final_pass;
}

void FinishOutputPass(DecompressSession& s) {
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  jpeg_finish_output(&s.cinfo);
}

std::vector<TRGBQuad> ColourMap(const jpeg_decompress_struct& cinfo) {
  std::vector<TRGBQuad> palette;
  const int n = cinfo.actual_number_of_colors;
  if (cinfo.colormap == nullptr || n <= 0) return palette;
  palette.reserve(static_cast<size_t>(n));
  const bool gray = cinfo.out_color_components == 1;
  for (int i = 0; i < n; ++i) {
    const uint8_t r = cinfo.colormap[0][i];
    const uint8_t g = gray ? r : cinfo.colormap[1][i];
    const uint8_t b = gray ? r : cinfo.colormap[2][i];
    palette.push_back(RGBQuad(r, g, b));
  }
  return palette;
}

// libjpeg's colour map in sRGB when the file has a profile for its colours: a grey map through
// a grey profile, a colour map through an RGB one.
std::vector<TRGBQuad> ConvertedColourMap(std::vector<TRGBQuad> palette,
                                         const std::vector<uint8_t>& profile,
                                         const jpeg_decompress_struct& cinfo) {
  if (profile.empty() || palette.empty()) return palette;
  const bool grey = cinfo.out_color_components == 1;
  const std::unique_ptr<const TSRGBConversion> conversion = TSRGBConversion::Make(
      profile.data(), profile.size(), grey ? TColourData::kGrey : TColourData::kBGRQuad);
  if (!conversion) return palette;
  if (!grey) {
    conversion->Convert(reinterpret_cast<const uint8_t*>(palette.data()),
                        reinterpret_cast<uint8_t*>(palette.data()), palette.size());
    return palette;
  }
  for (TRGBQuad& entry : palette) {
    uint8_t level = entry.rgbRed;
    conversion->Convert(&level, &level, 1);
    entry = RGBQuad(level, level, level);
  }
  return palette;
}

// A CMYK file asked for in 8 bits or in grey: libjpeg cannot quantise inks, so the converted
// picture is reduced here, to the grey ramp or to the default palette.
void ReduceToEightBits(TBitmap& picture, bool grey) {
  if (grey) {
    std::vector<TRGBQuad> ramp;
    for (int v = 0; v < 256; ++v) {
      ramp.push_back(
          RGBQuad(static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)));
    }
    TBitmap reduced(picture.Width(), picture.Height(), TPixelFormat::pf8bit);
    reduced.SetPalette(std::move(ramp));
    for (int y = 0; y < picture.Height(); ++y) {
      const uint8_t* in = picture.ScanLine(y);
      uint8_t* out = reduced.ScanLine(y);
      for (int x = 0; x < picture.Width(); ++x, in += 3) {
        // libjpeg's own weights for luma.
        out[x] = static_cast<uint8_t>((114 * in[0] + 587 * in[1] + 299 * in[2] + 500) / 1000);
      }
    }
    picture = std::move(reduced);
    return;
  }
  picture.SetPixelFormat(TPixelFormat::pf8bit);
}

}  // namespace

std::vector<uint8_t> CompressJPEGRows(int width, int height, const TJPEGRowSource& source,
                                      size_t rows_at_once, const TJPEGCompressSettings& settings) {
  if (width <= 0 || height <= 0) throw EJPEGError("JPEG: the picture to compress is empty");
  std::vector<const uint8_t*> rows(std::max<size_t>(rows_at_once, 1));
  std::vector<uint8_t> bytes;
  CompressSession session;
  InitErrorManager(session.err);
  session.cinfo.err = &session.err.pub;
  session.dest.bytes = &bytes;
  // A photograph at the highest quality stays below half its 24-bit size; beyond that the
  // buffer still grows as far as it must.
  session.dest.reserve =
      static_cast<size_t>(height) * static_cast<size_t>(DIBRowBytes(24, width)) / 2;
  RunCompress(session, width, height, source, rows, settings);
  return bytes;
}

std::vector<uint8_t> CompressJPEG(const TBitmap& picture, const TJPEGCompressSettings& settings) {
  if (picture.Empty()) throw EJPEGError("JPEG: the picture to compress is empty");
  TBitmap converted;
  const TBitmap& source = picture.As24Bit(converted);
  // The rows are in memory already: all of them at once.
  return CompressJPEGRows(
      source.Width(), source.Height(),
      [&source](int first, int most, const uint8_t** rows) {
        for (int i = 0; i < most; ++i) rows[i] = source.ScanLine(first + i);
        return most;
      },
      static_cast<size_t>(source.Height()), settings);
}

TJPEGHeader ReadJPEGHeader(const uint8_t* data, size_t size) {
  DecompressSession session;
  InitSession(session);
  OpenDecompress(session, data, size, nullptr);
  TJPEGHeader header;
  header.width = static_cast<int>(session.cinfo.image_width);
  header.height = static_cast<int>(session.cinfo.image_height);
  header.components = session.cinfo.num_components;
  header.progressive = session.cinfo.progressive_mode != 0;
  header.orientation = MarkerOrientation(session.cinfo);
  return header;
}

TEmbeddedMetadata ReadJPEGMetadata(const uint8_t* data, size_t size) {
  DecompressSession session;
  InitSession(session);
  OpenDecompress(session, data, size, nullptr);
  TEmbeddedMetadata metadata = MarkerMetadata(session.cinfo);
  metadata.icc = ReadProfile(session);
  return metadata;
}

TJPEGDecodeResult DecodeJPEG(const uint8_t* data, size_t size, const TJPEGDecodeSettings& settings,
                             const TJPEGProgressFn& progress, const TJPEGPassFn& pass,
                             const TJPEGRowsFn& rows_done) {
  DecompressSession session;
  InitSession(session);
  OpenDecompress(session, data, size, &progress);
  jpeg_decompress_struct& cinfo = session.cinfo;
  // The whole-picture buffers libjpeg keeps for progressive files scale with the frame size,
  // so the frame passes the pixel guard before libjpeg allocates anything for it.
  CheckPixelAllocation(cinfo.image_width, cinfo.image_height, 24);
  const int orientation = settings.follow_orientation ? MarkerOrientation(cinfo) : 1;
  const std::vector<uint8_t> profile = ReadProfile(session);
  const bool quantize = ConfigureDecode(session, settings);
  const bool cmyk = cinfo.out_color_space == JCS_CMYK;
  const bool two_pass_final = quantize && cinfo.two_pass_quantize;
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  // The rows of a single pass are turned upright as they come out, so the picture is only ever
  // held upright: no second picture of its size and no second walk over its bytes. The passes
  // of a progressive display are shown whole and turned at the end.
  const bool turn_rows = orientation != 1 && !cinfo.buffered_image;
  const bool swap = turn_rows && OrientationSwapsAxes(orientation);
  TJPEGDecodeResult result;
  // Every pixel is written below before any is shown: rows are shown only as far as they are
  // done, and a failed decode drops the picture.
  result.picture = TBitmap(swap ? height : width, swap ? width : height,
                           quantize ? TPixelFormat::pf8bit : TPixelFormat::pf24bit,
                           TPixelFill::kWrittenByCaller);
  StartDecompress(session);
  // Adobe's CMYK files store inverted inks; the APP14 segment says the file is one of them.
  const bool inverted = cmyk && cinfo.saw_Adobe_marker;
  // Full-colour rows are converted as they come out, so the rows shown while decoding have
  // their colours; palette pictures convert their colour map instead.
  const std::unique_ptr<const TSRGBConversion> conversion =
      quantize ? nullptr
               : TSRGBConversion::Make(profile.data(), profile.size(),
                                       !cmyk      ? TColourData::kBGR
                                       : inverted ? TColourData::kCMYKInverted
                                                  : TColourData::kCMYK);
  // Rows come out straight into the picture, or, when they are inks or must be turned, into a
  // band from which they are converted and placed. The conversion of full-colour rows and the
  // turning run on a helper thread, a band at a time, while the decoder makes the next band.
  constexpr JDIMENSION kBand = 64;
  const bool banded = cmyk || turn_rows;
  std::vector<JSAMPROW> rows;
  std::vector<uint8_t> inks;
  const size_t ink_stride = size_t{4} * static_cast<size_t>(width);
  // Two bands of rows on their way upright take turns: one is filled while the other is placed.
  std::vector<uint8_t> bands[2];
  int filling = 0;
  const size_t band_stride = size_t{quantize ? 1U : 3U} * static_cast<size_t>(width);
  // Points the decoder at the band it fills next.
  const auto point_rows = [&](uint8_t* band_start, size_t row_stride) {
    rows.resize(kBand);
    for (JDIMENSION y = 0; y < kBand; ++y) rows[y] = band_start + y * row_stride;
  };
  JDIMENSION band = 0;
  if (banded) {
    band = kBand;
    if (turn_rows) {
      for (std::vector<uint8_t>& b : bands) b.resize(static_cast<size_t>(band) * band_stride);
    }
    if (cmyk) {
      inks.resize(static_cast<size_t>(band) * ink_stride);
      point_rows(inks.data(), ink_stride);
    } else {
      point_rows(bands[0].data(), band_stride);
    }
  } else {
    for (JDIMENSION y = 0; y < cinfo.output_height; ++y) {
      rows.push_back(result.picture.ScanLine(static_cast<int>(y)));
    }
  }
  const size_t stride = result.picture.Stride();
  // Converts `count` full-colour rows in place; on the helper thread, shared with the cores the
  // decoder leaves free, since converting takes longer than decoding.
  const auto to_srgb = [&conversion, width](uint8_t* from, size_t row_stride, int count) {
    conversion->ConvertRows(from, row_stride, from, row_stride, static_cast<size_t>(width),
                            static_cast<size_t>(count));
  };
  const int last_row = static_cast<int>(cinfo.output_height);
  // Declared after what its jobs read, so that it waits for them before those go.
  TBandHelper helper;
  // Rows above `converted` are in sRGB and in their place; rows above `handed` are with the
  // helper. Both start again at each output pass.
  int converted = 0;
  int handed = 0;
  // Converts or hands over what came out up to row `end` when a band is complete or the pass is
  // over, and says how far the picture is done; at the end of a pass all of it is.
  const auto convert = [&](int first, int count) {
    const int end = first + count;
    if (first == 0) converted = handed = 0;
    if (cmyk) {
      uint8_t* out = turn_rows ? bands[filling].data() : result.picture.ScanLine(first);
      const size_t out_stride = turn_rows ? band_stride : stride;
      if (conversion) {
        conversion->ConvertRows(inks.data(), ink_stride, out, out_stride,
                                static_cast<size_t>(width), static_cast<size_t>(count));
      } else {
        for (int i = 0; i < count; ++i) {
          PlainCMYKToBGR(inks.data() + static_cast<size_t>(i) * ink_stride, out + i * out_stride,
                         static_cast<size_t>(width), inverted);
        }
      }
    }
    if (turn_rows) {
      uint8_t* rows_in_band = bands[filling].data();
      const bool in_srgb = cmyk || conversion == nullptr;
      helper.Hand([&, rows_in_band, first, count, in_srgb] {
        if (!in_srgb) to_srgb(rows_in_band, band_stride, count);
        OrientRows(rows_in_band, band_stride, first, count, width, height, orientation,
                   result.picture);
      });
      filling = 1 - filling;
      if (!cmyk) point_rows(bands[filling].data(), band_stride);
      handed = end;
    } else if (cmyk) {
      converted = handed = end;
    } else if (end - handed >= static_cast<int>(kBand) || end == last_row) {
      uint8_t* from = result.picture.ScanLine(handed);
      helper.Hand([&, from, count = end - handed] { to_srgb(from, stride, count); });
      // Handing over waits for the job before, so the rows that job had are done.
      converted = handed;
      handed = end;
    }
    if (end == last_row) {
      helper.Finish();
      converted = handed;
    }
    return converted;
  };
  const bool converts = banded || conversion != nullptr;
  const auto set_colour_map = [&]() {
    result.picture.SetPalette(ConvertedColourMap(ColourMap(cinfo), profile, cinfo));
  };
  if (cinfo.buffered_image) {
    for (;;) {
      const bool final_pass = StartOutputPass(session, settings, two_pass_final);
      ReadRows(session, rows.data(), band,
               converts ? [&](int first, int count) { convert(first, count); }
                        : std::function<void(int, int)>());
      if (quantize) set_colour_map();
      FinishOutputPass(session);
      if (final_pass) break;
      if (pass && orientation == 1) pass(result.picture);
      if (pass && orientation != 1) pass(OrientBitmap(result.picture, orientation));
    }
  } else {
    // The colour map is known once the decompression has started, so rows shown while they
    // come out have their colours.
    if (quantize) set_colour_map();
    const bool show_rows = rows_done && orientation == 1;
    std::function<void(int, int)> taken;
    if (converts || show_rows) {
      int shown = 0;
      taken = [&, shown](int first, int count) mutable {
        const int ready = converts ? convert(first, count) : first + count;
        if (show_rows && ready > shown) rows_done(result.picture, ready);
        shown = ready;
      };
    }
    ReadRows(session, rows.data(), band, taken);
    if (quantize) set_colour_map();
  }
  FinishDecompress(session);
  if (cmyk && (settings.eight_bit || settings.grayscale)) {
    ReduceToEightBits(result.picture, settings.grayscale);
  }
  if (!turn_rows) result.picture = OrientBitmap(std::move(result.picture), orientation);
  result.warnings = session.err.warnings;
  result.first_warning = session.err.first_warning;
  return result;
}

TJPEGHeader DecodeJPEGRows(const uint8_t* data, size_t size, const TJPEGDecodeSettings& settings,
                           const TJPEGRowSink& sink) {
  DecompressSession session;
  InitSession(session);
  OpenDecompress(session, data, size, nullptr);
  jpeg_decompress_struct& cinfo = session.cinfo;
  CheckPixelAllocation(cinfo.image_width, cinfo.image_height, 24);
  const bool turned = settings.follow_orientation && MarkerOrientation(cinfo) != 1;
  const bool quantize = ConfigureDecode(session, settings);
  // Rows that need more than the decoder's own output are the whole decoder's work.
  if (quantize || cinfo.out_color_space != JCS_EXT_BGR || cinfo.buffered_image || turned ||
      !ReadProfile(session).empty()) {
    throw EJPEGError("JPEG: the picture cannot be decoded a band of rows at a time");
  }
  TJPEGHeader header;
  header.width = static_cast<int>(cinfo.output_width);
  header.height = static_cast<int>(cinfo.output_height);
  header.components = cinfo.num_components;
  header.progressive = cinfo.progressive_mode != 0;
  // A band small enough to stay in the processor's cache between the decoder and the sink.
  constexpr JDIMENSION kBand = 32;
  const size_t stride = size_t{3} * static_cast<size_t>(header.width);
  std::vector<uint8_t> band(static_cast<size_t>(kBand) * stride);
  std::vector<JSAMPROW> rows(kBand);
  for (JDIMENSION y = 0; y < kBand; ++y) rows[y] = band.data() + y * stride;
  StartDecompress(session);
  ReadRows(session, rows.data(), kBand,
           [&](int first, int count) { sink(first, count, band.data(), stride); });
  FinishDecompress(session);
  return header;
}

}  // namespace pelora
