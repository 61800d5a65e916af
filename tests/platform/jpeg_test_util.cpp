/*
 * Test helpers for JPEG checks against the cjpeg and djpeg command-line tools. They read files
 * into bytes, load binary PNM output into 24-bit bitmaps, write bitmaps as P6, build a synthetic
 * test picture and count differing pixels. CjpegBytes and DjpegPixels each run a tool through
 * RunTool into a fixed file in the caller's TempDir and then read that file back, so a second call
 * with the same dir overwrites the first result.
 */
#include "jpeg_test_util.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pelora::testing {

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as no bytes, which ReadPNM then refuses as not a binary
  // PNM.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

int ReadNumber(const std::vector<uint8_t>& b, size_t& pos) {
  // Skips whitespace and '#' comments, each comment running to the end of its line, before the
  // digits.
  while (pos < b.size() && (std::isspace(b[pos]) || b[pos] == '#')) {
    if (b[pos] == '#') {
      while (pos < b.size() && b[pos] != '\n') ++pos;
    } else {
      ++pos;
    }
  }
  int n = 0;
  while (pos < b.size() && std::isdigit(b[pos])) n = n * 10 + (b[pos++] - '0');
  return n;
}

}  // namespace

TBitmap ReadPNM(const std::string& path) {
  const std::vector<uint8_t> b = FileBytes(path);
  if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6')) {
    throw std::runtime_error("not a binary PNM: " + path);
  }
  const bool gray = b[1] == '5';
  size_t pos = 2;
  const int w = ReadNumber(b, pos);
  const int h = ReadNumber(b, pos);
  // The maxval is read and ignored, and the samples are taken as single bytes.
  ReadNumber(b, pos);
  // Steps over the one whitespace byte that separates the header from the samples.
  ++pos;
  const size_t channels = gray ? 1 : 3;
  // The size_t casts keep channels * w * h from overflowing int on large headers.
  if (b.size() < pos + channels * static_cast<size_t>(w) * static_cast<size_t>(h)) {
    throw std::runtime_error("short PNM: " + path);
  }
  TBitmap picture(w, h, TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = picture.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &b[pos + (static_cast<size_t>(y) * w + x) * channels];
      // Scan lines hold blue, green, red in that order, so P6's R,G,B bytes are reversed and a P5
      // grey byte fills all three.
      row[3 * x + 0] = gray ? p[0] : p[2];
      row[3 * x + 1] = gray ? p[0] : p[1];
      row[3 * x + 2] = p[0];
    }
  }
  return picture;
}

void WritePPM(const TBitmap& picture, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << picture.Width() << " " << picture.Height() << "\n255\n";
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const TRGBQuad c = picture.PixelColor(x, y);
      const char rgb[3] = {static_cast<char>(c.rgbRed), static_cast<char>(c.rgbGreen),
                           static_cast<char>(c.rgbBlue)};
      out.write(rgb, 3);
    }
  }
}

TBitmap TestPicture(int width, int height) {
  TBitmap picture(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // width - 1 and height - 1 are divisors, so both sizes must be at least 2; blue alternates
      // between 30 and 230 in 5-column by 3-row cells, e.g. x 0..4, y 0..2 gives 30 and x 5 gives
      // 230.
      const auto r = static_cast<uint8_t>(x * 255 / (width - 1));
      const auto g = static_cast<uint8_t>(y * 255 / (height - 1));
      const auto b = static_cast<uint8_t>(((x / 5 + y / 3) % 2) * 200 + 30);
      picture.SetPixelColor(x, y, RGBQuad(r, g, b));
    }
  }
  return picture;
}

void RunTool(const std::string& command) {
  if (RunCommand(command) != 0) throw std::runtime_error("failed: " + command);
}

std::vector<uint8_t> CjpegBytes(const TempDir& dir, const std::string& source,
                                const std::string& switches) {
  const std::string out = dir.File("cjpeg.jpg");
  // switches go into the command unquoted, so one string can carry several options.
  RunTool("cjpeg " + switches + " -outfile " + ShellQuoted(out) + " " + ShellQuoted(source));
  return FileBytes(out);
}

TBitmap DjpegPixels(const TempDir& dir, const std::string& jpeg, const std::string& switches) {
  const std::string out = dir.File("djpeg.pnm");
  RunTool("djpeg -pnm " + switches + " -outfile " + ShellQuoted(out) + " " + ShellQuoted(jpeg));
  return ReadPNM(out);
}

int DifferingPixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    throw std::invalid_argument("DifferingPixels: pictures of different sizes");
  }
  int differing = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x)
      differing += a.PixelColor(x, y) == b.PixelColor(x, y) ? 0 : 1;
  }
  return differing;
}

}  // namespace pelora::testing
