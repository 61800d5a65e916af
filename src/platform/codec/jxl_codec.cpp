// JPEG XL through libjxl: VarDCT at the default effort with cjxl's quality scale (lossless at
// 100, as cjxl -q 100 codes); decoding as `djxl` renders.
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/codec/codec.h"
#include "platform/codec/codec_libraries.h"
#include "platform/codec/lazy_library.h"
#include "platform/input_limits.h"

namespace pelora {

namespace {

// The JPEG XL functions this file calls, from the libraries opened at the first picture.
// clang-format off
#define JXL_FUNCTIONS(X) \
  X(JxlColorEncodingSetToSRGB) \
  X(JxlDecoderCloseInput) \
  X(JxlDecoderCreate) \
  X(JxlDecoderDestroy) \
  X(JxlDecoderGetBasicInfo) \
  X(JxlDecoderGetBoxType) \
  X(JxlDecoderGetColorAsEncodedProfile) \
  X(JxlDecoderGetColorAsICCProfile) \
  X(JxlDecoderGetICCProfileSize) \
  X(JxlDecoderImageOutBufferSize) \
  X(JxlDecoderProcessInput) \
  X(JxlDecoderReleaseBoxBuffer) \
  X(JxlDecoderSetBoxBuffer) \
  X(JxlDecoderSetDecompressBoxes) \
  X(JxlDecoderSetImageOutBuffer) \
  X(JxlDecoderSetInput) \
  X(JxlDecoderSetKeepOrientation) \
  X(JxlDecoderSetParallelRunner) \
  X(JxlDecoderSetPreferredColorProfile) \
  X(JxlDecoderSubscribeEvents) \
  X(JxlEncoderAddImageFrame) \
  X(JxlEncoderCloseInput) \
  X(JxlEncoderCreate) \
  X(JxlEncoderDestroy) \
  X(JxlEncoderFrameSettingsCreate) \
  X(JxlEncoderInitBasicInfo) \
  X(JxlEncoderProcessOutput) \
  X(JxlEncoderSetBasicInfo) \
  X(JxlEncoderSetColorEncoding) \
  X(JxlEncoderSetFrameDistance) \
  X(JxlEncoderSetFrameLossless) \
  X(JxlEncoderSetParallelRunner) \
  X(JxlThreadParallelRunner) \
  X(JxlThreadParallelRunnerCreate) \
  X(JxlThreadParallelRunnerDestroy)
// clang-format on
PELORA_LAZY_TABLE(TJxl, Jxl, "JPEG XL", JXL_FUNCTIONS, PELORA_SONAME_JXL, PELORA_SONAME_JXL_THREADS)

struct TRunnerFree {
  void operator()(void* runner) const { Jxl().JxlThreadParallelRunnerDestroy(runner); }
};
struct TEncoderFree {
  void operator()(JxlEncoder* encoder) const { Jxl().JxlEncoderDestroy(encoder); }
};
struct TDecoderFree {
  void operator()(JxlDecoder* decoder) const { Jxl().JxlDecoderDestroy(decoder); }
};
using TRunner = std::unique_ptr<void, TRunnerFree>;
using TEncoder = std::unique_ptr<JxlEncoder, TEncoderFree>;
using TDecoder = std::unique_ptr<JxlDecoder, TDecoderFree>;

TRunner NewRunner() {
  TRunner runner(Jxl().JxlThreadParallelRunnerCreate(nullptr, static_cast<size_t>(CodecThreads())));
  if (!runner) throw ECodecError("JPEG XL: cannot start the worker threads");
  return runner;
}

void Check(bool ok, const char* step) {
  if (!ok) throw ECodecError(std::string("JPEG XL: ") + step + " failed");
}

// The ICC profile libjxl gives for the file's colours or for the decoded pixels; empty when it
// gives none.
std::vector<uint8_t> Profile(const JxlDecoder* decoder, JxlColorProfileTarget target) {
  size_t size = 0;
  std::vector<uint8_t> profile;
  if (Jxl().JxlDecoderGetICCProfileSize(decoder, nullptr, target, &size) != JXL_DEC_SUCCESS) {
    return profile;
  }
  profile.resize(size);
  if (Jxl().JxlDecoderGetColorAsICCProfile(decoder, nullptr, target, profile.data(), size) !=
      JXL_DEC_SUCCESS) {
    profile.clear();
  }
  return profile;
}

// The profile of the pixels the decoder is about to give, none when they are sRGB.
std::vector<uint8_t> PixelProfile(const JxlDecoder* decoder) {
  JxlColorEncoding named;
  if (Jxl().JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                               &named) == JXL_DEC_SUCCESS &&
      named.white_point == JXL_WHITE_POINT_D65 &&
      named.transfer_function == JXL_TRANSFER_FUNCTION_SRGB &&
      (named.color_space == JXL_COLOR_SPACE_GRAY || named.primaries == JXL_PRIMARIES_SRGB)) {
    return {};
  }
  return Profile(decoder, JXL_COLOR_PROFILE_TARGET_DATA);
}

}  // namespace

std::vector<uint8_t> EncodeJxl(const TBitmap& picture24, int quality) {
  const TEncoder encoder = TEncoder(Jxl().JxlEncoderCreate(nullptr));
  if (!encoder) throw ECodecError("JPEG XL: out of memory");
  const TRunner runner = NewRunner();
  Check(Jxl().JxlEncoderSetParallelRunner(encoder.get(), Jxl().JxlThreadParallelRunner,
                                          runner.get()) == JXL_ENC_SUCCESS,
        "starting the worker threads");
  const double distance = JxlDistance(quality);
  const bool lossless = distance == 0.0;
  JxlBasicInfo info;
  Jxl().JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<uint32_t>(picture24.Width());
  info.ysize = static_cast<uint32_t>(picture24.Height());
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  // Lossy coding works in the XYB space; lossless keeps the pixels' own.
  info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
  Check(Jxl().JxlEncoderSetBasicInfo(encoder.get(), &info) == JXL_ENC_SUCCESS, "setting the size");
  JxlColorEncoding colours;
  Jxl().JxlColorEncodingSetToSRGB(&colours, JXL_FALSE);
  Check(Jxl().JxlEncoderSetColorEncoding(encoder.get(), &colours) == JXL_ENC_SUCCESS,
        "setting the colour space");
  JxlEncoderFrameSettings* settings = Jxl().JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
  Check(settings != nullptr, "setting the quality");
  Check((lossless ? Jxl().JxlEncoderSetFrameLossless(settings, JXL_TRUE)
                  : Jxl().JxlEncoderSetFrameDistance(settings, static_cast<float>(distance))) ==
            JXL_ENC_SUCCESS,
        "setting the quality");
  const TRGBPixels rgb = RGBOf(picture24);
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  Check(Jxl().JxlEncoderAddImageFrame(settings, &format, rgb.bytes.data(), rgb.bytes.size()) ==
            JXL_ENC_SUCCESS,
        "taking the picture");
  Jxl().JxlEncoderCloseInput(encoder.get());
  std::vector<uint8_t> bytes(64 * 1024);
  size_t used = 0;
  for (;;) {
    uint8_t* next = bytes.data() + used;
    size_t available = bytes.size() - used;
    const JxlEncoderStatus status = Jxl().JxlEncoderProcessOutput(encoder.get(), &next, &available);
    used = static_cast<size_t>(next - bytes.data());
    if (status == JXL_ENC_SUCCESS) break;
    Check(status == JXL_ENC_NEED_MORE_OUTPUT, "coding");
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(used);
  return bytes;
}

TBitmap DecodeJxl(const uint8_t* data, size_t size, int64_t pixel_limit, bool keep_orientation,
                  std::vector<uint8_t>* pixel_profile) {
  const TDecoder decoder = TDecoder(Jxl().JxlDecoderCreate(nullptr));
  if (!decoder) throw ECodecError("JPEG XL: out of memory");
  const TRunner runner = NewRunner();
  Check(Jxl().JxlDecoderSetParallelRunner(decoder.get(), Jxl().JxlThreadParallelRunner,
                                          runner.get()) == JXL_DEC_SUCCESS,
        "starting the worker threads");
  Check(Jxl().JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                           JXL_DEC_FULL_IMAGE) == JXL_DEC_SUCCESS,
        "starting the decoder");
  Check(Jxl().JxlDecoderSetKeepOrientation(
            decoder.get(), keep_orientation ? JXL_TRUE : JXL_FALSE) == JXL_DEC_SUCCESS,
        "starting the decoder");
  Check(Jxl().JxlDecoderSetInput(decoder.get(), data, size) == JXL_DEC_SUCCESS, "reading");
  Jxl().JxlDecoderCloseInput(decoder.get());
  TRGBPixels pixels;
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  bool colour = true;
  for (;;) {
    switch (Jxl().JxlDecoderProcessInput(decoder.get())) {
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        Check(Jxl().JxlDecoderGetBasicInfo(decoder.get(), &info) == JXL_DEC_SUCCESS,
              "reading the header");
        format.num_channels = info.alpha_bits > 0 ? 4 : 3;
        colour = info.num_color_channels == 3;
        // The guard sees the header's size before the decoder allocates any frame. libjxl gives
        // the size of the pixels it will hand out: upright unless told to keep the orientation.
        pixels = NewRGBPixels(info.xsize, info.ysize, static_cast<int>(format.num_channels),
                              pixel_limit);
        break;
      }
      case JXL_DEC_COLOR_ENCODING: {
        // A picture in libjxl's XYB space can come out in any space: sRGB is asked for. Which
        // space the pixels are in is asked afterwards, whatever the answer.
        JxlColorEncoding srgb;
        Jxl().JxlColorEncodingSetToSRGB(&srgb, colour ? JXL_FALSE : JXL_TRUE);
        Jxl().JxlDecoderSetPreferredColorProfile(decoder.get(), &srgb);
        if (pixel_profile != nullptr) *pixel_profile = PixelProfile(decoder.get());
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        size_t needed = 0;
        Check(Jxl().JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) ==
                      JXL_DEC_SUCCESS &&
                  needed == pixels.bytes.size(),
              "sizing the picture");
        Check(Jxl().JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.bytes.data(),
                                                pixels.bytes.size()) == JXL_DEC_SUCCESS,
              "sizing the picture");
        break;
      }
      // The first frame is the picture; an animation's further frames are not read.
      case JXL_DEC_FULL_IMAGE:
        return BitmapOf(pixels);
      case JXL_DEC_SUCCESS:
        throw ECodecError("JPEG XL: the file holds no picture");
      case JXL_DEC_NEED_MORE_INPUT:
        throw ECodecError("JPEG XL: the file is cut short");
      case JXL_DEC_ERROR:
        throw ECodecError("JPEG XL: the file is damaged");
      default:
        throw ECodecError("JPEG XL: the file cannot be decoded");
    }
  }
}

TSourceFacts JxlFacts(const uint8_t* data, size_t size) {
  TSourceFacts facts;
  const TDecoder decoder = TDecoder(Jxl().JxlDecoderCreate(nullptr));
  // Told to keep the orientation, libjxl reports the file's own instead of the upright one.
  // Frames are not subscribed to, so libjxl steps over them to the boxes after them.
  if (!decoder ||
      Jxl().JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING |
                                                         JXL_DEC_BOX) != JXL_DEC_SUCCESS ||
      Jxl().JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      Jxl().JxlDecoderSetDecompressBoxes(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
      Jxl().JxlDecoderSetInput(decoder.get(), data, size) != JXL_DEC_SUCCESS) {
    return facts;
  }
  Jxl().JxlDecoderCloseInput(decoder.get());
  // The EXIF or XMP box being read, if any, and how much of it is in.
  std::vector<uint8_t>* box = nullptr;
  std::vector<uint8_t> exif;
  // Ends the box being read: keeps what came, or drops it when it did not come whole.
  const auto end_box = [&](bool whole) {
    if (box == nullptr) return;
    const size_t left = Jxl().JxlDecoderReleaseBoxBuffer(decoder.get());
    box->resize(whole ? box->size() - left : 0);
    box = nullptr;
  };
  const auto give_room = [&](size_t used) {
    return Jxl().JxlDecoderSetBoxBuffer(decoder.get(), box->data() + used, box->size() - used) ==
           JXL_DEC_SUCCESS;
  };
  for (;;) {
    switch (Jxl().JxlDecoderProcessInput(decoder.get())) {
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        if (Jxl().JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return facts;
        facts.orientation = static_cast<int>(info.orientation);
        break;
      }
      case JXL_DEC_COLOR_ENCODING: {
        // A file that names its space (sRGB and the like) spends no bytes on a profile; one
        // that embeds a profile has it read back whole.
        JxlColorEncoding named;
        const bool embedded = Jxl().JxlDecoderGetColorAsEncodedProfile(
                                  decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                  &named) != JXL_DEC_SUCCESS;
        if (embedded) {
          facts.blocks.icc = Profile(decoder.get(), JXL_COLOR_PROFILE_TARGET_ORIGINAL);
          facts.blocks.bytes.icc = facts.blocks.icc.size();
        }
        break;
      }
      case JXL_DEC_BOX: {
        end_box(true);
        JxlBoxType type;
        if (Jxl().JxlDecoderGetBoxType(decoder.get(), type, JXL_TRUE) != JXL_DEC_SUCCESS) break;
        const std::string name(type, sizeof type);
        box = name == "Exif" ? &exif : name == "xml " ? &facts.blocks.xmp : nullptr;
        if (box != nullptr) {
          box->assign(4096, 0);
          if (!give_room(0)) box = nullptr;
        }
        break;
      }
      case JXL_DEC_BOX_NEED_MORE_OUTPUT: {
        // Without a buffer the rest of a box given up on is skipped.
        if (box == nullptr) break;
        const size_t used = box->size() - Jxl().JxlDecoderReleaseBoxBuffer(decoder.get());
        if (box->size() >= kMaxMetadataBoxBytes) {
          box->clear();
          box = nullptr;
          break;
        }
        box->resize(std::min(box->size() * 2, kMaxMetadataBoxBytes));
        if (!give_room(used)) {
          box->clear();
          box = nullptr;
        }
        break;
      }
      case JXL_DEC_SUCCESS:
        end_box(true);
        // The EXIF box opens with the offset of its TIFF header, as ISO BMFF files store it.
        if (exif.size() >= 4) {
          const size_t offset =
              (size_t{exif[0]} << 24) | (size_t{exif[1]} << 16) | (size_t{exif[2]} << 8) | exif[3];
          if (offset <= exif.size() - 4) {
            facts.blocks.exif.assign(exif.begin() + 4 + static_cast<ptrdiff_t>(offset), exif.end());
          }
          facts.blocks.bytes.exif = exif.size();
        }
        facts.blocks.bytes.xmp = facts.blocks.xmp.size();
        return facts;
      default:
        // A box cut short or a damaged file: what was read whole stands.
        end_box(false);
        facts.blocks.bytes.xmp = facts.blocks.xmp.size();
        return facts;
    }
  }
}

}  // namespace pelora
