/*
 * Runs the batch subcommand of the command-line program as a child process and checks its files,
 * exit codes, summary lines and CSV report. BatchCommand keeps a temporary folder with in and out
 * trees, writes test-pattern pictures as JPEG, PPM or BMP by their extension, and keeps the last
 * run so the summary's key: value lines can be read. Reference tools (cjpeg, djpeg, exiftool,
 * script and the other codecs' decoders) check the outputs apart from the program's own decoding.
 * The exit codes the tests expect are 0 when every picture succeeds, 1 when any fails, and 2 for
 * bad use.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../platform/codec_test_util.h"
#include "../platform/jpeg_test_util.h"
#include "imaging/metrics.h"
#include "platform/codec/codec.h"
#include "platform/jpeg/jpeg_codec.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::ShellQuoted;
using testing::TempDir;

// Every file below `root` with its bytes, by path relative to `root`.
std::map<std::string, std::vector<uint8_t>> FilesBelow(const fs::path& root) {
  std::map<std::string, std::vector<uint8_t>> files;
  // A missing folder gives an empty map, so a run that wrote nothing compares equal to an empty
  // expectation.
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      // Keys are relative paths such as sub/d.jpg, which match the names the tests list.
      files[fs::relative(entry.path(), root).string()] = FileBytes(entry.path().string());
    }
  }
  return files;
}

std::set<std::string> Names(const std::map<std::string, std::vector<uint8_t>>& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

// A name made by printf from a pattern and numbers.
template <typename... Numbers>
std::string Named(const char* pattern, Numbers... numbers) {
  char name[64];
  // snprintf cuts the name to 63 characters plus the terminator, which is enough for the short
  // names used here.
  std::snprintf(name, sizeof name, pattern, numbers...);
  return name;
}

// The fields of a CSV line without quoted commas (our pictures' names have none).
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  // The CR of the CRLF ending is cut first, so the last field doesn't carry it.
  std::istringstream in(line.substr(0, line.find('\r')));
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  // getline gives nothing for an empty last field, so a line ending in a comma gets one added; for
  // example, "a,1," gives a, 1 and an empty field.
  if (!line.empty() && line[line.find('\r') - 1] == ',') fields.emplace_back();
  return fields;
}

class BatchCommand : public ::testing::Test {
 protected:
  int Batch(const std::string& args, const std::string& working_folder = "") {
    // working_folder lets a test pass relative paths, as the double-dash test does with ../out.
    last_ = testing::RunProgram(PELORA_CLI, "batch " + args, dir_.Path(), working_folder);
    return last_.code;
  }
  // The summary's "key: value" lines (the last value of each key).
  std::map<std::string, std::string> Facts() const { return last_.Facts(); }
  size_t Count(const std::string& key) const {
    size_t n = 0;
    // The ": " suffix keeps "file" from matching the "files: " summary line, so Count("file")
    // counts only the per-picture lines.
    for (const std::string& line : last_.OutLines()) n += line.rfind(key + ": ", 0) == 0 ? 1 : 0;
    return n;
  }
  fs::path In(const std::string& relative = "") const {
    return fs::path(dir_.Path()) / "in" / relative;
  }
  fs::path Out(const std::string& relative = "") const {
    return fs::path(dir_.Path()) / "out" / relative;
  }
  // Quoted so that a path with spaces or leading dashes stays one argument on the command line.
  std::string Q(const fs::path& path) const { return ShellQuoted(path.string()); }

  // A picture of the test pattern in one of the kinds the batch reads.
  void Picture(const std::string& relative, int width, int height) {
    const fs::path path = In(relative);
    fs::create_directories(path.parent_path());
    const TBitmap pixels = testing::TestPicture(width, height);
    // JPEG inputs are coded by the program's own compressor with default settings, PPM goes
    // through the test writer, and anything else is saved by the bitmap itself.
    if (path.extension() == ".jpg") {
      TJPEGCompressSettings settings;
      const std::vector<uint8_t> bytes = CompressJPEG(pixels, settings);
      // Written through dir_ with the in/ prefix, which is the same file that path names.
      dir_.Write("in/" + relative, bytes);
    } else if (path.extension() == ".ppm") {
      testing::WritePPM(pixels, path.string());
    } else {
      pixels.SaveToFile(path.string());
    }
  }

  TempDir dir_;
  testing::CommandRun last_;
};

// Outputs mirror the tree (dot-folders and links to folders left alone), sources stay as they
// were, a corrupt JPEG is reported and fails the run, the report has a row for every picture,
// and a second run skips what is done.
TEST_F(BatchCommand, MirrorsTheTreeReportsFailuresAndResumes) {
  Picture("a.jpg", 61, 47);
  Picture("b.ppm", 40, 30);
  Picture("c.bmp", 33, 21);
  Picture("sub/d.jpg", 50, 50);
  Picture("sub/deeper/e.ppm", 17, 90);
  // A dot-folder, which the walk must skip.
  Picture(".hidden/f.bmp", 20, 20);
  // Lands beside in, outside the input tree, so it can be reached only through the link made next.
  Picture("../elsewhere/g.bmp", 20, 20);
  fs::create_directory_symlink(In("../elsewhere"), In("link"));
  dir_.Write("in/notes.txt", std::vector<uint8_t>{'h', 'i'});
  // The corrupt JPEG of the test's description; only its failure is checked.
  dir_.Write("in/broken.jpg", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 1, 2, 3});
  // A snapshot of every input byte, compared after the run to show the sources are untouched.
  const auto sources = FilesBelow(In());

  // Exit 1, because one picture failed even though the rest were written.
  ASSERT_EQ(Batch(Q(In()) + " -o " + Q(Out()) + " --quality 50 --jobs 2 --report " +
                  Q(dir_.File("r.csv"))),
            1);
  EXPECT_NE(last_.err.find(In("broken.jpg").string() + ": "), std::string::npos) << last_.err;
  const auto outputs = FilesBelow(Out());
  // broken.jpg, the hidden file, notes.txt and the linked folder give no output, and every output
  // takes .jpg whatever kind its source was.
  EXPECT_EQ(Names(outputs),
            (std::set<std::string>{"a.jpg", "b.jpg", "c.jpg", "sub/d.jpg", "sub/deeper/e.jpg"}));
  for (const auto& [name, bytes] : outputs) {
    SCOPED_TRACE(name);
    const TJPEGDecodeResult back = DecodeJPEG(bytes.data(), bytes.size(), {});
    // Zero decoder warnings marks a whole, well-formed file.
    EXPECT_EQ(back.warnings, 0);
  }
  EXPECT_EQ(FilesBelow(In()), sources);
  auto facts = Facts();
  // files counts six pictures (the five good ones plus broken.jpg); others counts notes.txt and
  // the link.
  EXPECT_EQ(facts["files"], "6");
  EXPECT_EQ(facts["done"], "5");
  EXPECT_EQ(facts["failed"], "1");
  EXPECT_EQ(facts["others"], "2");
  EXPECT_EQ(Count("file"), 6u);
  // Each picture prints its own file line and status line, six of each.
  EXPECT_EQ(Count("status"), 6u);

  std::istringstream csv(testing::FileText(dir_.File("r.csv")));
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(csv, line);) rows.push_back(Fields(line));
  // A header plus one row for each of the six pictures.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"path", "kind", "width", "height", "quality",
                                               "bytes_before", "bytes_after", "psnr", "ssim",
                                               "seconds", "error", "status"}));
  std::map<std::string, std::vector<std::string>> by_path;
  for (size_t i = 1; i < rows.size(); ++i) {
    // Twelve columns in each row, including an empty error field for a picture that succeeds,
    // which Fields must keep.
    ASSERT_EQ(rows[i].size(), 12u);
    by_path[rows[i][0]] = rows[i];
  }
  const auto& a = by_path.at(In("a.jpg").string());
  EXPECT_EQ(a[1], "jpeg");
  EXPECT_EQ(a[2], "61");
  EXPECT_EQ(a[3], "47");
  EXPECT_EQ(a[4], "50");
  // bytes_after must equal the output's real size on disk.
  EXPECT_EQ(a[6], std::to_string(outputs.at("a.jpg").size()));
  EXPECT_EQ(a[11], "done");
  const auto& broken = by_path.at(In("broken.jpg").string());
  EXPECT_FALSE(broken[10].empty());
  EXPECT_EQ(broken[11], "failed");

  // Still exit 1: broken.jpg fails again, while the five finished outputs are skipped and left
  // byte for byte as they were.
  ASSERT_EQ(Batch(Q(In()) + " -o " + Q(Out()) + " --quality 50"), 1);
  facts = Facts();
  EXPECT_EQ(facts["done"], "0");
  EXPECT_EQ(facts["skipped"], "5");
  EXPECT_EQ(FilesBelow(Out()), outputs);
  // --force redoes the finished pictures instead of skipping them.
  ASSERT_EQ(Batch(Q(In()) + " -o " + Q(Out()) + " --quality 50 --force"), 1);
  EXPECT_EQ(Facts()["done"], "5");
}

// The quality found for an SSIM target is the lowest that reaches it: the output decoded by djpeg
// reaches it against the source, and cjpeg's file one quality lower does not.
TEST_F(BatchCommand, TargetSsimChoosesTheLowestQualityThatReachesIt) {
  Picture("wide.ppm", 160, 96);
  Picture("tall.ppm", 70, 130);
  ASSERT_EQ(Batch(Q(In()) + " -o " + Q(Out()) + " --target-ssim 0.95"), 0) << last_.err;
  std::map<std::string, int> quality;
  std::string file;
  for (const std::string& line : last_.OutLines()) {
    // A file line names the picture and the quality line after it belongs to that picture, so the
    // stem keys the map.
    if (line.rfind("file: ", 0) == 0) file = fs::path(line.substr(6)).stem().string();
    if (line.rfind("quality: ", 0) == 0) quality[file] = std::stoi(line.substr(9));
  }
  ASSERT_EQ(quality.size(), 2u);
  for (const auto& [name, q] : quality) {
    SCOPED_TRACE(name);
    // Above 1, so that quality q - 1 exists to compare with.
    ASSERT_GT(q, 1);
    const std::string source = In(name + ".ppm").string();
    const TBitmap original = testing::ReadPNM(source);
    // Decoded by djpeg, so the check doesn't rest on the program's own decoder.
    const TBitmap chosen = testing::DjpegPixels(dir_, Out(name + ".jpg").string(), "");
    EXPECT_GE(StructuralSimilarity(original, chosen).value(), 0.95);
    const std::vector<uint8_t> lower =
        testing::CjpegBytes(dir_, source, "-quality " + std::to_string(q - 1) + " -baseline");
    dir_.Write("lower.jpg", lower);
    const TBitmap below = testing::DjpegPixels(dir_, dir_.File("lower.jpg"), "");
    EXPECT_LT(StructuralSimilarity(original, below).value(), 0.95);
  }
}

// The two halves of a batch are disjoint and together make the whole.
TEST_F(BatchCommand, ShardsSplitTheBatch) {
  // Twelve pictures over the three folders f0 to f2; for example, i = 4 gives f1/p4.bmp.
  for (int i = 0; i < 12; ++i) Picture(Named("f%d/p%d.bmp", i % 3, i), 9, 9);
  ASSERT_EQ(Batch(Q(In()) + " -o " + Q(Out("all"))), 0);
  std::set<std::string> halves;
  size_t together = 0;
  for (const char* shard : {"1/2", "2/2"}) {
    ASSERT_EQ(
        Batch(Q(In()) + " -o " + Q(Out(shard[0] == '1' ? "one" : "two")) + " --shard " + shard), 0);
    const auto names = Names(FilesBelow(Out(shard[0] == '1' ? "one" : "two")));
    EXPECT_FALSE(names.empty());
    together += names.size();
    halves.insert(names.begin(), names.end());
  }
  // The counts add up to the size of the union only when no name appears in both halves.
  EXPECT_EQ(together, halves.size());
  // Together the halves equal the outputs of the run without shards.
  EXPECT_EQ(halves, Names(FilesBelow(Out("all"))));
}

// A run killed half-way leaves only whole outputs; a second run makes the rest.
TEST_F(BatchCommand, KilledRunLeavesOnlyWholeOutputsAndResumes) {
  constexpr int kPictures = 24;
  for (int i = 0; i < kPictures; ++i) Picture(Named("p%d.ppm", i), 160, 120);
  const std::string in = In().string();
  const std::string out = Out().string();
  // One job and a near-1 SSIM target keep the run going one picture at a time, so it is still
  // running when it is killed.
  const char* argv[] = {PELORA_CLI, "batch", in.c_str(),      "-o",    out.c_str(),
                        "--jobs",   "1",     "--target-ssim", "0.999", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The summary is not read, so stdout is sent to /dev/null.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, PELORA_CLI, &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Polls until two outputs exist or 30 seconds pass, so the kill lands in the middle of the
  // batch.
  while (FilesBelow(Out()).size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Had the child ended on its own, the checks on a half-done run would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  const auto left = FilesBelow(Out());
  ASSERT_LT(left.size(), static_cast<size_t>(kPictures));
  // Each file left must decode whole at full width, so no half-written output survives SIGKILL.
  for (const auto& [name, bytes] : left) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fs::path(name).extension(), ".jpg");
    const TJPEGDecodeResult back = DecodeJPEG(bytes.data(), bytes.size(), {});
    EXPECT_EQ(back.warnings, 0);
    EXPECT_EQ(back.picture.Width(), 160);
  }
  // The resume uses a plain quality rule; the killed run's outputs are counted as skipped, and
  // skipped plus done must make all 24.
  ASSERT_EQ(Batch(Q(In()) + " -o " + Q(Out()) + " --quality 90"), 0) << last_.err;
  const auto facts = Facts();
  EXPECT_EQ(facts.at("skipped"), std::to_string(left.size()));
  EXPECT_EQ(facts.at("done"), std::to_string(kPictures - left.size()));
  EXPECT_EQ(FilesBelow(Out()).size(), static_cast<size_t>(kPictures));
}

// "--" ends the options, so a picture may be named like one; on a terminal a progress line
// stands instead of the blocks.
TEST_F(BatchCommand, DoubleDashEndsOptionsAndATerminalGetsAProgressLine) {
  Picture("--force.bmp", 12, 12);
  // Without --, --force.bmp is taken as an option rather than a file, and the run is refused with
  // exit 2.
  EXPECT_EQ(Batch("-o ../out --force.bmp", In().string()), 2);
  ASSERT_EQ(Batch("-o ../out -- --force.bmp", In().string()), 0) << last_.err;
  EXPECT_TRUE(fs::exists(Out("--force.jpg")));
  // script runs the program under a pseudo-terminal, so the program sees a terminal on stdout.
  const std::string command =
      "script -qec " +
      ShellQuoted(std::string(PELORA_CLI) + " batch --force -o " + Q(Out()) + " " + Q(In())) +
      " /dev/null";
  const std::string screen = testing::CommandOutput(command);
  // \r\033[K returns to the start of the line and clears it, so the progress line rewrites itself;
  // here it reads 1/1 files for the single picture.
  EXPECT_NE(screen.find("\r\033[K1/1 files, "), std::string::npos) << screen;
  // The per-picture blocks are gone on a terminal, while the summary still appears.
  EXPECT_EQ(screen.find("file: "), std::string::npos);
  EXPECT_NE(screen.find("done: 1"), std::string::npos);
}

// The other codecs: outputs take the codec's extension and are its files, which its reference
// decoder (dwebp, avifdec, djxl) reads; a seen-quality target is met by what that decoder shows,
// and the codec's quality one lower misses it; a byte budget holds.
TEST_F(BatchCommand, OtherCodecsWriteTheirOwnFiles) {
  Picture("a.ppm", 64, 48);
  Picture("sub/b.bmp", 40, 40);
  const TBitmap a_pixels = testing::ReadPNM(In("a.ppm").string());
  const struct {
    const char* codec;
    const char* rule;
    double ssim;    // the target, or 0
    size_t budget;  // the byte budget, or 0
  } cases[] = {{"webp", "--target-ssim 0.95", 0.95, 0},
               {"avif", "--target-ssim 0.95", 0.95, 0},
               {"avif", "--target-size 2000", 0, 2000},
               {"jxl", "--target-ssim 0.95", 0.95, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + c.rule);
    // The folder name joins the codec and the budget (for example avif0 and avif2000), so the two
    // avif cases don't share outputs or skip each other's.
    const std::string folder = Out(std::string(c.codec) + std::to_string(c.budget)).string();
    ASSERT_EQ(Batch(Q(In()) + " -o " + ShellQuoted(folder) + " --codec " + c.codec + " " + c.rule),
              0)
        << last_.err;
    const TCodec codec = *CodecByName(c.codec);
    const std::string extension(CodecInfo(codec).extension);
    const auto files = FilesBelow(folder);
    // Both outputs, including the BMP in the sub-folder, take the codec's own extension.
    ASSERT_EQ(Names(files), (std::set<std::string>{std::string("a") + extension,
                                                   std::string("sub/b") + extension}));
    const std::string a = folder + "/a" + extension;
    const TBitmap shown = testing::ReferenceRendition(dir_, codec, a);
    ASSERT_EQ(shown.Width(), 64);
    ASSERT_EQ(shown.Height(), 48);
    if (c.budget != 0) {
      // In the budget case every file must fit within it, and no SSIM check applies.
      for (const auto& [name, bytes] : files) EXPECT_LE(bytes.size(), c.budget) << name;
      continue;
    }
    EXPECT_GE(StructuralSimilarity(a_pixels, shown).value(), c.ssim);
    int quality = -1;
    std::string file;
    for (const std::string& line : last_.OutLines()) {
      if (line.rfind("file: ", 0) == 0) file = fs::path(line.substr(6)).filename().string();
      // Only the quality line for a.ppm is taken, since only a's pixels are compared.
      if (line.rfind("quality: ", 0) == 0 && file == "a.ppm") quality = std::stoi(line.substr(9));
    }
    // Must be above the codec's lowest quality, so that one lower is still a valid setting.
    ASSERT_GT(quality, CodecInfo(codec).lowest_quality);
    // Coded by the program's own encoder at one quality lower, then shown by the reference
    // decoder.
    dir_.Write("lower" + extension, EncodePicture(codec, a_pixels, quality - 1));
    const TBitmap lower = testing::ReferenceRendition(dir_, codec, dir_.File("lower" + extension));
    EXPECT_LT(StructuralSimilarity(a_pixels, lower).value(), c.ssim);
  }
}

// A phone's portrait photo (stored sideways, EXIF Orientation 6): the output is upright, and
// with --keep-metadata holds the camera's tags with Orientation 1 and no thumbnail; without it,
// no metadata at all.
TEST_F(BatchCommand, PortraitPhotoComesUprightAndKeepsItsTagsOnlyWhenAsked) {
  // A 40 × 30 picture that becomes the sideways-stored source.
  testing::WritePPM(testing::TestPicture(40, 30), dir_.File("p.ppm"));
  const std::string plain = ShellQuoted(dir_.File("plain.jpg"));
  testing::RunTool("cjpeg -outfile " + plain + " " + ShellQuoted(dir_.File("p.ppm")));
  fs::create_directories(In("phone"));
  // exiftool writes the camera tags, Orientation 6 and a thumbnail taken from the plain copy into
  // the input picture.
  testing::RunTool(
      "exiftool -q -n -Make=Pelora -Model=TestCam '-DateTimeOriginal=2024:05:06 07:08:09' "
      "-Orientation=6 '-ThumbnailImage<=" +
      dir_.File("plain.jpg") + "' -o " + Q(In("phone/portrait.jpg")) + " " + plain);
  const std::string tags =
      "exiftool -S -n -Make -Model -DateTimeOriginal -Orientation -ThumbnailLength ";
  // Confirms that the input really carries a thumbnail, so its absence later means the batch
  // dropped it.
  ASSERT_NE(testing::CommandOutput(tags + Q(In("phone/portrait.jpg"))).find("Thumbnail"),
            std::string::npos);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    const fs::path out = Out(keep ? "kept" : "bare");
    ASSERT_EQ(Batch(Q(In()) + " -o " + Q(out) + (keep ? " --keep-metadata" : "")), 0) << last_.err;
    const std::string written = (out / "phone/portrait.jpg").string();
    const TBitmap shown = testing::DjpegPixels(dir_, written, "");
    // 30 × 40: the 40 × 30 pixels were turned upright by Orientation 6.
    EXPECT_EQ(shown.Width(), 30);
    EXPECT_EQ(shown.Height(), 40);
    const std::string found = testing::CommandOutput(tags + ShellQuoted(written));
    if (!keep) {
      // Without --keep-metadata no EXIF or XMP tag may remain, so exiftool prints nothing.
      EXPECT_EQ(testing::CommandOutput("exiftool -s -EXIF:all -XMP:all " + ShellQuoted(written)),
                "");
      continue;
    }
    EXPECT_NE(found.find("Make: Pelora"), std::string::npos) << found;
    EXPECT_NE(found.find("Model: TestCam"), std::string::npos) << found;
    EXPECT_NE(found.find("DateTimeOriginal: 2024:05:06 07:08:09"), std::string::npos) << found;
    // Orientation is reset to 1 because the pixels are already upright.
    EXPECT_NE(found.find("Orientation: 1"), std::string::npos) << found;
    EXPECT_EQ(found.find("Thumbnail"), std::string::npos) << found;
    // The report counts the bytes written, metadata included.
    EXPECT_EQ(Facts()["after"], std::to_string(fs::file_size(written)));
  }
}

TEST_F(BatchCommand, RefusesBadUse) {
  Picture("a.bmp", 8, 8);
  const std::string base = Q(In()) + " -o " + Q(Out());
  // Each line is a separate misuse: no output, no input, two rules, an SSIM out of range or not a
  // number, an unknown codec, metadata with WebP, zero jobs, a shard index above its count or with
  // no count, an unknown option, and an output folder that is the input.
  for (const std::string& args :
       {Q(In()), "-o " + Q(Out()), base + " --quality 50 --target-size 1000",
        base + " --target-ssim 1.5", base + " --target-ssim x", base + " --codec png",
        base + " --codec webp --keep-metadata", base + " --jobs 0", base + " --shard 3/2",
        base + " --shard 1", base + " --bogus", Q(In()) + " -o " + Q(In())}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Batch(args), 2);
    EXPECT_NE(last_.err.find("usage error"), std::string::npos);
  }
  // Only a.bmp remains in the input, so no refused run wrote anything there, even when -o pointed
  // at it.
  EXPECT_EQ(FilesBelow(In()).size(), 1u);
}

}  // namespace
}  // namespace pelora
