/*
 * Checks how a path is routed to a loader by its extension, how a loaded picture names its kind,
 * and how it becomes a bitmap. PictureRoute looks only at the final path component's extension, in
 * any case. LoadPicture loads through that route, and PictureKind labels the result.
 * ToBitmapPicture swaps the owned graphic for a bitmap in place and returns it. Metafiles render
 * over a chosen background at their own size or a given one. Files that no route can read make
 * LoadPicture throw.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>
#include <filesystem>
#include <fstream>

#include "../support/test_data.h"
#include "jpeg_test_util.h"
#include "picture/extension.h"
#include "picture/qt/picture_route.h"
#include "platform/jpeg/jpeg_image.h"
#include "platform/metafile/metafile.h"

namespace pelora {
namespace {

// Every row of the extension table carries its route; any other extension goes to the plug-ins.
TEST(PictureRoute, EachExtensionRowCarriesItsRouteIgnoringCase) {
  using enum TPictureRoute;
  // The Windows path and the directory named d.jpg show that only the last component's extension
  // counts; an empty path and a name without a dot fall to the plug-ins.
  const struct {
    const char* path;
    TPictureRoute route;
  } cases[] = {{"/a/b.bmp", kBitmap},  {"x.DIB", kBitmap},      {"p.JPG", kJPEG},
               {"p.Jpeg", kJPEG},      {"m.emf", kMetafile},    {"m.WMF", kMetafile},
               {"i.ico", kIcon},       {"c.webp", kWebP},       {"c.AVIF", kAvif},
               {"c.jxl", kJxl},        {"g.gif", kPlugins},     {"noext", kPlugins},
               {"/d.jpg/x", kPlugins}, {"C:\\a\\b.JPG", kJPEG}, {"", kPlugins}};
  for (const auto& c : cases) EXPECT_EQ(PictureRoute(c.path), c.route) << c.path;
}

// Each picture class says its kind, and GraphicAs gives a picture as its own class only.
TEST(GraphicKind, EachClassSaysItsKindAndGraphicAsFollowsIt) {
  TBitmap bitmap(2, 2, TPixelFormat::pf24bit);
  TJPEGImage jpeg;
  TMetafile metafile;
  // Three pictures of different classes, all seen through the base pointer, so GraphicAs has to
  // tell them apart by their kind alone.
  const TGraphic* pictures[] = {&bitmap, &jpeg, &metafile};
  EXPECT_EQ(bitmap.Kind(), TGraphicKind::kBitmap);
  EXPECT_EQ(jpeg.Kind(), TGraphicKind::kJPEG);
  EXPECT_EQ(metafile.Kind(), TGraphicKind::kMetafile);
  for (const TGraphic* picture : pictures) {
    EXPECT_EQ(GraphicAs<const TBitmap>(picture) != nullptr, picture == &bitmap);
    EXPECT_EQ(GraphicAs<const TJPEGImage>(picture) != nullptr, picture == &jpeg);
    EXPECT_EQ(GraphicAs<const TMetafile>(picture) != nullptr, picture == &metafile);
  }
  // A null picture gives null instead of failing.
  EXPECT_EQ(GraphicAs<TBitmap>(static_cast<TGraphic*>(nullptr)), nullptr);
}

class PictureRoutes : public ::testing::Test {
 protected:
  // Copies a data file into the temporary folder under a new name and returns its path, so a case
  // can show how the name alone changes the route.
  std::string Copy(const std::string& from, const std::string& name) {
    std::filesystem::copy_file(from, dir_.File(name));
    return dir_.File(name);
  }
  testing::TempDir dir_;
};

TEST_F(PictureRoutes, EachKindLoadsByItsRoute) {
  // kind is the label PictureKind gives; "other" is what the plug-in route reports, for GIF and
  // PNG alike.
  const struct {
    std::string path;
    const char* kind;
    int width;
    int height;
  } cases[] = {
      {testing::TestData("jpeg/testorig.jpg"), "jpeg", 227, 149},
      {Copy(testing::TestData("jpeg/testorig.jpg"), "CAPS.JPG"), "jpeg", 227, 149},
      {testing::TestData("picture/small.gif"), "other", 40, 26},
      {testing::TestData("picture/small.png"), "other", 40, 26},
      // A JPEG under a name the table does not know still shows through the plug-ins.
      {Copy(testing::TestData("jpeg/testorig.jpg"), "photo.data"), "other", 227, 149},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::unique_ptr<TGraphic> g = LoadPicture(c.path);
    EXPECT_EQ(PictureKind(*g, c.path), c.kind);
    EXPECT_EQ(g->Width(), c.width);
    EXPECT_EQ(g->Height(), c.height);
  }
}

TEST_F(PictureRoutes, IconIsDrawnOverWhiteAsA24BitBitmap) {
  // A 16×16 opaque red icon whose top-left pixel is fully transparent; after conversion that pixel
  // must read as white, not black.
  QImage small(16, 16, QImage::Format_ARGB32);
  small.fill(qRgba(255, 0, 0, 255));
  small.setPixel(0, 0, qRgba(0, 0, 0, 0));
  ASSERT_TRUE(QImageWriter(QString::fromStdString(dir_.File("a.ico")), "ico").write(small));
  std::unique_ptr<TGraphic> g = LoadPicture(dir_.File("a.ico"));
  EXPECT_EQ(PictureKind(*g, dir_.File("a.ico")), "ico");
  // Even with pfCustom and no background, the icon comes back as 24 bits, and g now owns the very
  // bitmap returned.
  TBitmap* bitmap = ToBitmapPicture(g, TPixelFormat::pfCustom, std::nullopt);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->BitCount(), 24);
  EXPECT_EQ(bitmap->PixelColor(0, 0), RGBQuad(255, 255, 255));
  EXPECT_EQ(bitmap->PixelColor(5, 5), RGBQuad(255, 0, 0));
  EXPECT_EQ(g.get(), bitmap);
}

TEST_F(PictureRoutes, JpegBecomesABitmapOfTheRequestedFormat) {
  std::unique_ptr<TGraphic> g = LoadPicture(testing::TestData("jpeg/testorig.jpg"));
  // Asking for pf8bit gives that format while keeping the JPEG's width of 227.
  TBitmap* bitmap = ToBitmapPicture(g, TPixelFormat::pf8bit, std::nullopt);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(bitmap->Width(), 227);
  // An empty pointer gives null rather than throwing.
  std::unique_ptr<TGraphic> none;
  EXPECT_EQ(ToBitmapPicture(none, TPixelFormat::pf24bit, std::nullopt), nullptr);
}

TEST_F(PictureRoutes, FilesNoRouteCanShowRaise) {
  std::ofstream(dir_.File("text.gif")) << "not a picture";
  std::ofstream(dir_.File("empty.jpg")).close();
  std::ofstream(dir_.File("bad.ico")) << "nope";
  // Text under a .gif name, an empty .jpg, a non-icon .ico, a file that does not exist, a
  // test-data JPEG and an empty path: each must throw, whichever route it takes.
  for (const std::string& path :
       {dir_.File("text.gif"), dir_.File("empty.jpg"), dir_.File("bad.ico"),
        dir_.File("missing.png"), testing::TestData("jpeg/monkey12.jpg"), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(LoadPicture(path), std::exception);
  }
}

TEST_F(PictureRoutes, MetafilesRenderOverTheBackgroundAtAnySize) {
  for (const auto& [file, kind] :
       {std::pair{testing::TestData("metafiles/imagemagick/clock.wmf"), "wmf"},
        std::pair{testing::TestData("metafiles/libemf2svg/test-000.emf"), "emf"}}) {
    SCOPED_TRACE(file);
    std::unique_ptr<TGraphic> g = LoadPicture(file);
    EXPECT_EQ(PictureKind(*g, file), kind);
    const auto* metafile = dynamic_cast<const TMetafile*>(g.get());
    ASSERT_NE(metafile, nullptr);
    // With pfCustom and no size, the bitmap is 24-bit at the metafile's own width.
    const auto natural = MetafileToBitmap(metafile, TPixelFormat::pfCustom, 0xFFFFFF);
    ASSERT_NE(natural, nullptr);
    EXPECT_EQ(natural->PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(natural->Width(), g->Width());
    // An explicit 64×32 sets the bitmap's size; the same metafile drawn over red and over white
    // must differ in at least one pixel, so the background shows through.
    const auto red = MetafileToBitmap(metafile, TPixelFormat::pf24bit, 0xFF0000, std::pair{64, 32});
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Width(), 64);
    EXPECT_EQ(red->Height(), 32);
    const auto white =
        MetafileToBitmap(metafile, TPixelFormat::pf24bit, 0xFFFFFF, std::pair{64, 32});
    ASSERT_NE(white, nullptr);
    EXPECT_GT(testing::DifferingPixels(*red, *white), 0);
    TJPEGImage j;
    // Rendering into a JPEG reports success and keeps the metafile's width.
    EXPECT_TRUE(AssignMetafileToJpeg(j, *metafile, 0xFFFFFF));
    EXPECT_EQ(j.Width(), g->Width());
    // Converting the owned metafile in place gives the same width as the natural-size rendering
    // above.
    TBitmap* bitmap = ToBitmapPicture(g, TPixelFormat::pf24bit, 0xFFFFFF);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), natural->Width());
  }
  // A null metafile gives null.
  EXPECT_EQ(MetafileToBitmap(nullptr, TPixelFormat::pf24bit, std::nullopt), nullptr);
}

// Longer palettes are cut to 256 entries; shorter ones come back unchanged.
TEST(CopyPalette, KeepsAtMost256Entries) {
  std::vector<TRGBQuad> big(300, RGBQuad(1, 2, 3));
  EXPECT_EQ(CopyPalette(big).size(), 256u);
  EXPECT_EQ(CopyPalette({RGBQuad(9, 8, 7)}), std::vector<TRGBQuad>{RGBQuad(9, 8, 7)});
}

}  // namespace
}  // namespace pelora
