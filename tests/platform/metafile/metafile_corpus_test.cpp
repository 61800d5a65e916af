// Plays every metafile of the corpus in tests/data. With PELORA_METAFILE_DUMP set to a folder, each
// rendering is also written there as a PNG for a look by eye.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../support/test_data.h"
#include "platform/gdi/qimage_bridge.h"
#include "platform/metafile/metafile.h"
#include "platform/metafile/players.h"
#include "platform/stream/stream.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Text needs the font database, which needs a QGuiApplication.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test_metafile";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};
const ::testing::Environment* const kGui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// A file or folder of the metafile corpus copied into tests/data.
fs::path Corpus(const std::string& file = "") {
  return testing::TestData("metafiles/" + file);
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(Corpus())) {
    std::string ext = entry.path().extension().string();
    if (ext == ".emf" || ext == ".wmf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool IsCorrupted(const fs::path& file) {
  return file.string().find("/corrupted/") != std::string::npos || file.filename() == "61294.emf" ||
         file.filename() == "61338.wmf";
}

// Rendering size: the natural size, shrunk so the longer side is at most 600 pixels.
QSize RenderSize(const TMetafile& mf) {
  double scale = std::min(1.0, 600.0 / std::max(mf.Width(), mf.Height()));
  return QSize(std::max(1, static_cast<int>(mf.Width() * scale)),
               std::max(1, static_cast<int>(mf.Height() * scale)));
}

// Rendered over this background, a picture that draws anything differs from it somewhere
// (white drawings included).
constexpr uint32_t kBackground = 0x336699;

bool HasInk(const TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.PixelColor(x, y) != RGBQuad(0x33, 0x66, 0x99)) return true;
  return false;
}

// Files that draw nothing a GDI player shows: empty bounds, or only EMF+ records.
bool DrawsNothing(const fs::path& file) {
  return file.filename() == "test-030.emf" || file.filename() == "test_libuemf_p_ref.emf";
}

TEST(MetafileCorpus, EveryFileLoadsOrFailsCleanlyAndRenders) {
  const char* dump = std::getenv("PELORA_METAFILE_DUMP");
  int rendered = 0;
  for (const fs::path& file : CorpusFiles()) {
    SCOPED_TRACE(file.string());
    TMetafile mf;
    try {
      mf.LoadFromFile(file.string());
    } catch (const EInvalidGraphic& e) {
      EXPECT_TRUE(IsCorrupted(file)) << e.what();
      continue;
    }
    if (mf.Empty()) {
      EXPECT_TRUE(IsCorrupted(file) || file.filename() == "test-030.emf");
      continue;
    }
    QSize size = RenderSize(mf);
    TBitmap bitmap = mf.Render(size.width(), size.height(), kBackground);
    ASSERT_EQ(bitmap.Width(), size.width());
    ++rendered;
    if (!IsCorrupted(file) && !DrawsNothing(file)) {
      EXPECT_TRUE(HasInk(bitmap)) << "blank picture";
    }
    if (dump) {
      std::string name = file.parent_path().filename().string() + "_" + file.filename().string();
      ToQImage(mf.Render(size.width(), size.height(), 0xFFFFFF))
          .save(QString::fromStdString(std::string(dump) + "/" + name + ".png"));
    }
  }
  EXPECT_GT(rendered, 90);
}

struct TNaturalSize {
  const char* file;
  int width, height, palette_entries;
};

// Natural sizes at 96 pixels per inch: an EMF's frame in 0.01 mm, a placeable WMF's box at its
// units per inch, a plain WMF's window one unit to a pixel.
TEST(Metafile, NaturalSizeAndPalette) {
  for (const TNaturalSize& c : {TNaturalSize{"pillow/drawing.wmf", 110, 110, 0},
                                TNaturalSize{"pillow/drawing.emf", 110, 110, 0},
                                TNaturalSize{"wmf2svg/fulltest.emf", 1056, 792, 0},
                                TNaturalSize{"imagemagick/clock.wmf", 490, 495, 0},
                                TNaturalSize{"poi/testException2.doc-2.wmf", 443, 182, 0},
                                TNaturalSize{"libemf2svg/test-165.emf", 946, 657, 224}}) {
    SCOPED_TRACE(c.file);
    TMetafile mf;
    mf.LoadFromFile(Corpus(c.file).string());
    EXPECT_EQ(mf.Width(), c.width);
    EXPECT_EQ(mf.Height(), c.height);
    EXPECT_EQ(mf.PaletteEntries(), c.palette_entries);
  }
}

TEST(Metafile, StreamRoundTripKeepsTheBytes) {
  std::vector<uint8_t> bytes = ReadWholeFile(Corpus("pillow/drawing.emf").string());
  TMemoryStream in(bytes);
  TMetafile mf;
  mf.LoadFromStream(in);
  EXPECT_TRUE(mf.Enhanced());
  TMemoryStream out;
  mf.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);
}

TEST(Metafile, RefusesWhatIsNoMetafile) {
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>(100, 0x41),
                                     std::vector<uint8_t>{1, 0, 0, 0, 88, 0, 0, 0}}) {
    TMemoryStream in(bytes);
    TMetafile mf;
    EXPECT_THROW(mf.LoadFromStream(in), EInvalidGraphic);
    EXPECT_TRUE(mf.Empty());
  }
}

double MeanDifference(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

// The same drawing written in each of the eight map modes plays as the same picture.
TEST(Metafile, EveryMapModeGivesTheSamePicture) {
  auto render = [](const char* mode) {
    TMetafile mf;
    mf.LoadFromFile(Corpus(std::string("libuemf/test_mm_") + mode + "_ref.emf").string());
    return ToQImage(mf.Render(280, 200, 0xFFFFFF)).convertToFormat(QImage::Format_RGB32);
  };
  QImage text = render("text");
  for (const char* mode :
       {"lometric", "himetric", "loenglish", "hienglish", "twips", "isotropic", "anisotropic"}) {
    SCOPED_TRACE(mode);
    EXPECT_LT(MeanDifference(render(mode), text), 2.0);
  }
}

// A picture rendered anew at another size keeps its layout.
TEST(Metafile, RenderingAtAnotherSizeScalesThePicture) {
  TMetafile mf;
  mf.LoadFromFile(Corpus("pillow/drawing.emf").string());
  QImage big = ToQImage(mf.Render(400, 400, 0xFFFFFF));
  QImage small = ToQImage(mf.Render(100, 100, 0xFFFFFF));
  QImage scaled = big.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_LT(MeanDifference(small.convertToFormat(QImage::Format_RGB32),
                           scaled.convertToFormat(QImage::Format_RGB32)),
            12.0);
}

// A plain WMF of 100 x 50 units: a filled rectangle drawn with the given ROP2 mode.
std::vector<uint8_t> RectangleWmf(uint16_t rop2) {
  std::vector<uint8_t> b;
  const auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  const auto u32 = [&](uint32_t v) {
    u16(static_cast<uint16_t>(v & 0xFFFF));
    u16(static_cast<uint16_t>(v >> 16));
  };
  u16(1), u16(9), u16(0x300), u32(0), u16(0), u32(0), u16(0);  // header, sizes unchecked
  u32(5), u16(0x020C), u16(50), u16(100);                      // SETWINDOWEXT 100 x 50
  u32(4), u16(0x0104), u16(rop2);                              // SETROP2
  u32(7), u16(0x041B), u16(40), u16(90), u16(10), u16(10);     // RECTANGLE
  u32(3), u16(0);                                              // EOF
  return b;
}

// Raster operations that mix with what is under them cannot go to a vector device; a plain
// copy and the forced black of R2_BLACK can. The clock draws with copies only.
TEST(Metafile, TellsWhetherItNeedsThePixelsUnderIt) {
  struct Case {
    uint16_t rop2;
    bool needs;
  };
  for (const Case c : {Case{13, false}, Case{7, true}, Case{6, true}, Case{1, false}}) {
    SCOPED_TRACE(c.rop2);
    TMetafile mf;
    mf.LoadFromBytes(RectangleWmf(c.rop2));
    EXPECT_EQ(mf.NeedsPixels(), c.needs);
  }
  TMetafile clock;
  clock.LoadFromFile(Corpus("imagemagick/clock.wmf").string());
  EXPECT_FALSE(clock.NeedsPixels());
}

// Played through a painter of the caller's, a metafile gives the picture it gives when played
// into an image, and the painter's state is as it was.
TEST(Metafile, PlaysOntoACallersPainterAsIntoAnImage) {
  for (const char* name : {"imagemagick/clock.wmf", "pillow/drawing.emf"}) {
    SCOPED_TRACE(name);
    TMetafile mf;
    mf.LoadFromFile(Corpus(name).string());
    const QRect rect(7, 5, 300, 220);
    QImage played(320, 240, QImage::Format_RGB32);
    played.fill(Qt::white);
    mf.PlayInto(played, rect);
    QImage painted(320, 240, QImage::Format_RGB32);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    painter.setPen(Qt::red);
    mf.PlayOnto(painter, rect);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
    painter.end();
    QImage blank(320, 240, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_NE(played, blank) << "the metafile draws something";
    EXPECT_EQ(painted, played);
  }
}

TEST(MetafileText, DoubleByteAdvancesJoinPerCharacter) {
  const std::vector<uint8_t> sjis{0x82, 0xA0, 'a', 0xE0, 0x40};  // "あa" and a kanji
  const std::vector<double> per_byte{5, 6, 7, 8, 9};
  EXPECT_EQ(AdvancesPerCharacter(sjis, 128, per_byte), (std::vector<double>{11, 7, 17}));
  EXPECT_EQ(AdvancesPerCharacter(sjis, 0, per_byte), per_byte);
  EXPECT_EQ(DecodeAnsiText(sjis, 128, u"").size(), 3);
  EXPECT_EQ(DecodeAnsiText(std::vector<uint8_t>{0x80, 'a'}, 0, u""),
            QString::fromUtf16(u"\u20ACa"));
  EXPECT_EQ(MapSymbolText(QStringLiteral("ab"), u"Symbol"), QString::fromUtf16(u"\u03B1\u03B2"));
}

struct TGdiReference {
  const char* metafile;
  const char* reference;
  double limit;
};

class MetafileGdiReference : public ::testing::TestWithParam<TGdiReference> {};

// Windows GDI renderings kept with the corpus, each at its own size.
TEST_P(MetafileGdiReference, MatchesAtItsSize) {
  const TGdiReference& ref = GetParam();
  QImage expected(QString::fromStdString(Corpus(ref.reference).string()));
  ASSERT_FALSE(expected.isNull());
  TMetafile mf;
  mf.LoadFromFile(Corpus(ref.metafile).string());
  TBitmap bitmap = mf.Render(expected.width(), expected.height(), 0xFFFFFF);
  QImage actual = ToQImage(bitmap);
  if (const char* dump = std::getenv("PELORA_METAFILE_DUMP"))
    actual.save(QString(dump) + "/ref_" + QString(ref.reference).section('/', -1));
  EXPECT_LT(MeanDifference(actual, expected.convertToFormat(QImage::Format_RGB32)), ref.limit);
}

INSTANTIATE_TEST_SUITE_P(
    Pillow, MetafileGdiReference,
    ::testing::Values(TGdiReference{"pillow/drawing.wmf", "pillow/drawing_wmf_ref.png", 3.0},
                      TGdiReference{"pillow/drawing.wmf", "pillow/drawing_wmf_ref_144.png", 3.0},
                      TGdiReference{"pillow/drawing.emf", "pillow/drawing_emf_ref.png", 3.0},
                      TGdiReference{"pillow/drawing.emf", "pillow/drawing_emf_ref_72_144.png",
                                    3.0}));

}  // namespace
}  // namespace pelora
