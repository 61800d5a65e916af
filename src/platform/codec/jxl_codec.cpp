// JPEG XL through libjxl: VarDCT at the default effort with cjxl's quality scale (lossless at
// 100, as cjxl -q 100 codes); decoding as `djxl` renders.
#include <jxl/decode.h>
#include <jxl/decode_cxx.h>
#include <jxl/encode.h>
#include <jxl/encode_cxx.h>
#include <jxl/thread_parallel_runner.h>
#include <jxl/thread_parallel_runner_cxx.h>

#include <string>

#include "platform/codec/codec.h"
#include "platform/codec/codec_libraries.h"

namespace pelora {

namespace {

JxlThreadParallelRunnerPtr NewRunner() {
  JxlThreadParallelRunnerPtr runner =
      JxlThreadParallelRunnerMake(nullptr, static_cast<size_t>(CodecThreads()));
  if (!runner) throw ECodecError("JPEG XL: cannot start the worker threads");
  return runner;
}

void Check(bool ok, const char* step) {
  if (!ok) throw ECodecError(std::string("JPEG XL: ") + step + " failed");
}

}  // namespace

std::vector<uint8_t> EncodeJxl(const TBitmap& picture24, int quality) {
  const JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
  if (!encoder) throw ECodecError("JPEG XL: out of memory");
  const JxlThreadParallelRunnerPtr runner = NewRunner();
  Check(JxlEncoderSetParallelRunner(encoder.get(), JxlThreadParallelRunner, runner.get()) ==
            JXL_ENC_SUCCESS,
        "starting the worker threads");
  const double distance = JxlDistance(quality);
  const bool lossless = distance == 0.0;
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = static_cast<uint32_t>(picture24.Width());
  info.ysize = static_cast<uint32_t>(picture24.Height());
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  // Lossy coding works in the XYB space; lossless keeps the pixels' own.
  info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
  Check(JxlEncoderSetBasicInfo(encoder.get(), &info) == JXL_ENC_SUCCESS, "setting the size");
  JxlColorEncoding colours;
  JxlColorEncodingSetToSRGB(&colours, JXL_FALSE);
  Check(JxlEncoderSetColorEncoding(encoder.get(), &colours) == JXL_ENC_SUCCESS,
        "setting the colour space");
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
  Check(settings != nullptr, "setting the quality");
  Check((lossless ? JxlEncoderSetFrameLossless(settings, JXL_TRUE)
                  : JxlEncoderSetFrameDistance(settings, static_cast<float>(distance))) ==
            JXL_ENC_SUCCESS,
        "setting the quality");
  const TRGBPixels rgb = RGBOf(picture24);
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  Check(JxlEncoderAddImageFrame(settings, &format, rgb.bytes.data(), rgb.bytes.size()) ==
            JXL_ENC_SUCCESS,
        "taking the picture");
  JxlEncoderCloseInput(encoder.get());
  std::vector<uint8_t> bytes(64 * 1024);
  size_t used = 0;
  for (;;) {
    uint8_t* next = bytes.data() + used;
    size_t available = bytes.size() - used;
    const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &available);
    used = static_cast<size_t>(next - bytes.data());
    if (status == JXL_ENC_SUCCESS) break;
    Check(status == JXL_ENC_NEED_MORE_OUTPUT, "coding");
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(used);
  return bytes;
}

TBitmap DecodeJxl(const uint8_t* data, size_t size, int64_t pixel_limit) {
  const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  if (!decoder) throw ECodecError("JPEG XL: out of memory");
  const JxlThreadParallelRunnerPtr runner = NewRunner();
  Check(JxlDecoderSetParallelRunner(decoder.get(), JxlThreadParallelRunner, runner.get()) ==
            JXL_DEC_SUCCESS,
        "starting the worker threads");
  Check(JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) ==
            JXL_DEC_SUCCESS,
        "starting the decoder");
  Check(JxlDecoderSetInput(decoder.get(), data, size) == JXL_DEC_SUCCESS, "reading");
  JxlDecoderCloseInput(decoder.get());
  TRGBPixels pixels;
  JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  for (;;) {
    switch (JxlDecoderProcessInput(decoder.get())) {
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        Check(JxlDecoderGetBasicInfo(decoder.get(), &info) == JXL_DEC_SUCCESS,
              "reading the header");
        format.num_channels = info.alpha_bits > 0 ? 4 : 3;
        // The guard sees the header's size before the decoder allocates any frame.
        pixels = NewRGBPixels(info.xsize, info.ysize, static_cast<int>(format.num_channels),
                              pixel_limit);
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        size_t needed = 0;
        Check(JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) == JXL_DEC_SUCCESS &&
                  needed == pixels.bytes.size(),
              "sizing the picture");
        Check(JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.bytes.data(),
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

}  // namespace pelora
