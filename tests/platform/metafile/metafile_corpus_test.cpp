// Plays every metafile of the shared corpus. With PELORA_METAFILE_DUMP set to a folder, each
// rendering is also written there as a PNG for a look by eye.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/qimage_bridge.h"
#include "platform/metafile/metafile.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Text needs the font database, which needs a QGuiApplication.
class GuiEnvironment : public testing::Environment {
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
const testing::Environment* const kGui = testing::AddGlobalTestEnvironment(new GuiEnvironment);

const fs::path kCorpus = fs::path(PELORA_SHARED_TESTDATA) / "metafiles";

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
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

struct TGdiReference {
  const char* metafile;
  const char* reference;
  double limit;
};

class MetafileGdiReference : public testing::TestWithParam<TGdiReference> {};

// Windows GDI renderings kept with the corpus, each at its own size.
TEST_P(MetafileGdiReference, MatchesAtItsSize) {
  const TGdiReference& ref = GetParam();
  QImage expected(QString::fromStdString((kCorpus / ref.reference).string()));
  ASSERT_FALSE(expected.isNull());
  TMetafile mf;
  mf.LoadFromFile((kCorpus / ref.metafile).string());
  TBitmap bitmap = mf.Render(expected.width(), expected.height(), 0xFFFFFF);
  QImage actual = ToQImage(bitmap);
  if (const char* dump = std::getenv("PELORA_METAFILE_DUMP"))
    actual.save(QString(dump) + "/ref_" + QString(ref.reference).section('/', -1));
  EXPECT_LT(MeanDifference(actual, expected.convertToFormat(QImage::Format_RGB32)), ref.limit);
}

INSTANTIATE_TEST_SUITE_P(
    Pillow, MetafileGdiReference,
    testing::Values(TGdiReference{"pillow/drawing.wmf", "pillow/drawing_wmf_ref.png", 3.0},
                    TGdiReference{"pillow/drawing.wmf", "pillow/drawing_wmf_ref_144.png", 3.0},
                    TGdiReference{"pillow/drawing.emf", "pillow/drawing_emf_ref.png", 3.0},
                    TGdiReference{"pillow/drawing.emf", "pillow/drawing_emf_ref_72_144.png", 3.0}));

}  // namespace
}  // namespace pelora
