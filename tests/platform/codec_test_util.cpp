/*
 * Builds the expected results for codec tests by running command-line tools on files kept in a
 * temporary directory and reading what they leave behind. ReferenceRendition picks one decoder
 * command per codec, runs it and reads back the PPM it wrote, except for JPEG, which it hands to
 * DjpegPixels. CwebpBytes writes the pixels as a PPM, encodes that with cwebp and returns the
 * encoded file's bytes.
 */
#include "codec_test_util.h"

#include "jpeg_test_util.h"

namespace pelora::testing {

TBitmap ReferenceRendition(const TempDir& dir, TCodec codec, const std::string& file) {
  const std::string in = ShellQuoted(file);
  const std::string ppm = dir.File("reference.ppm");
  const std::string out = ShellQuoted(ppm);
  std::string command;
  switch (codec) {
    case TCodec::kJpeg:
      // JPEG returns here, so no command is built or run for it.
      return DjpegPixels(dir, file, "");
    case TCodec::kWebP:
      command = "dwebp -quiet " + in + " -ppm -o " + out;
      break;
    case TCodec::kAvif: {
      // avifdec writes PNG or JPEG only; ImageMagick turns the 8-bit PNG into a PPM unchanged.
      const std::string png = ShellQuoted(dir.File("reference.png"));
      // With "&&" the shell skips the conversion when avifdec fails.
      command = "avifdec " + in + " " + png + " >/dev/null && convert " + png + " " + out;
      break;
    }
    case TCodec::kJxl:
      command = "djxl " + in + " " + out + " >/dev/null 2>&1";
      break;
  }
  RunTool(command);
  return ReadPNM(ppm);
}

std::vector<uint8_t> CwebpBytes(const TempDir& dir, const TBitmap& pixels, int quality) {
  WritePPM(pixels, dir.File("cwebp-source.ppm"));
  const std::string command = "cwebp -quiet -q " + std::to_string(quality) + " " +
                              ShellQuoted(dir.File("cwebp-source.ppm")) + " -o " +
                              ShellQuoted(dir.File("cwebp.webp"));
  RunTool(command);
  return FileBytes(dir.File("cwebp.webp"));
}

}  // namespace pelora::testing
