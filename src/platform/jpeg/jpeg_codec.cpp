#include "platform/jpeg/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
// After jpeglib.h, which it builds on.
#include <jerror.h>

#include "platform/input_limits.h"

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

struct VectorDestination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* bytes;
};

constexpr size_t kFirstOutputBlock = 64 * 1024;

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
  bool ok = true;
  try {
    dest->bytes->resize(kFirstOutputBlock);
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
    dest->bytes->resize(used * 2);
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

void RunCompress(CompressSession& s, const TBitmap& picture, JSAMPROW* rows,
                 const TJPEGCompressSettings& settings) {
  j_compress_ptr cinfo = &s.cinfo;
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  jpeg_create_compress(cinfo);
  s.created = true;
  cinfo->mem->max_memory_to_use = kMaxJPEGWorkingMemory;
  s.dest.pub.init_destination = InitDestination;
  s.dest.pub.empty_output_buffer = EmptyOutputBuffer;
  s.dest.pub.term_destination = TermDestination;
  cinfo->dest = &s.dest.pub;
  cinfo->image_width = static_cast<JDIMENSION>(picture.Width());
  cinfo->image_height = static_cast<JDIMENSION>(picture.Height());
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
    jpeg_write_scanlines(cinfo, rows + cinfo->next_scanline,
                         cinfo->image_height - cinfo->next_scanline);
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
  if (cinfo->num_components != 1 && cinfo->num_components != 3) {
    ERREXIT(cinfo, JERR_CONVERSION_NOTIMPL);
  }
  cinfo->scale_num = 1;
  cinfo->scale_denom = static_cast<unsigned int>(settings.scale_denom);
  cinfo->do_block_smoothing = settings.smoothing ? TRUE : FALSE;
  if (settings.grayscale) cinfo->out_color_space = JCS_GRAYSCALE;
  const bool quantize = settings.eight_bit || cinfo->out_color_space == JCS_GRAYSCALE;
  if (quantize) {
    cinfo->quantize_colors = TRUE;
    cinfo->desired_number_of_colors = 236;
  } else {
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

void ReadRows(DecompressSession& s, JSAMPROW* rows, const std::function<void(int)>& done = {}) {
  j_decompress_ptr cinfo = &s.cinfo;
  if (setjmp(s.err.jump) != 0) throw EJPEGError(s.err.message);
  while (cinfo->output_scanline < cinfo->output_height) {
    jpeg_read_scanlines(cinfo, rows + cinfo->output_scanline,
                        cinfo->output_height - cinfo->output_scanline);
    if (done) done(static_cast<int>(cinfo->output_scanline));
  }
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

}  // namespace

std::vector<uint8_t> CompressJPEG(const TBitmap& picture, const TJPEGCompressSettings& settings) {
  if (picture.Empty()) throw EJPEGError("JPEG: the picture to compress is empty");
  TBitmap converted;
  const TBitmap& source = picture.As24Bit(converted);
  std::vector<JSAMPROW> rows(static_cast<size_t>(source.Height()));
  for (int y = 0; y < source.Height(); ++y) {
    rows[static_cast<size_t>(y)] = const_cast<JSAMPROW>(source.ScanLine(y));
  }
  std::vector<uint8_t> bytes;
  CompressSession session;
  InitErrorManager(session.err);
  session.cinfo.err = &session.err.pub;
  session.dest.bytes = &bytes;
  RunCompress(session, source, rows.data(), settings);
  return bytes;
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
  return header;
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
  const bool quantize = ConfigureDecode(session, settings);
  const bool two_pass_final = quantize && cinfo.two_pass_quantize;
  TJPEGDecodeResult result;
  result.picture =
      TBitmap(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height),
              quantize ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
  std::vector<JSAMPROW> rows(cinfo.output_height);
  for (JDIMENSION y = 0; y < cinfo.output_height; ++y) {
    rows[y] = result.picture.ScanLine(static_cast<int>(y));
  }
  StartDecompress(session);
  if (cinfo.buffered_image) {
    for (;;) {
      const bool final_pass = StartOutputPass(session, settings, two_pass_final);
      ReadRows(session, rows.data());
      if (quantize) result.picture.SetPalette(ColourMap(cinfo));
      FinishOutputPass(session);
      if (final_pass) break;
      if (pass) pass(result.picture);
    }
  } else {
    // The colour map is known once the decompression has started, so rows shown while they
    // come out have their colours.
    if (quantize) result.picture.SetPalette(ColourMap(cinfo));
    std::function<void(int)> done;
    if (rows_done) done = [&](int n) { rows_done(result.picture, n); };
    ReadRows(session, rows.data(), done);
    if (quantize) result.picture.SetPalette(ColourMap(cinfo));
  }
  FinishDecompress(session);
  result.warnings = session.err.warnings;
  result.first_warning = session.err.first_warning;
  return result;
}

}  // namespace pelora
