#include "batch/batch_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "../support/temp_tree.h"

namespace pelora {
namespace {

bool EndsWithJpgOrPng(std::string_view name) {
  return name.ends_with(".jpg") || name.ends_with(".png") || name.ends_with(".JPG");
}

std::vector<std::string> Relatives(const TBatchPlan& plan) {
  std::vector<std::string> names;
  for (const TBatchItem& item : plan.items) names.push_back(item.relative);
  return names;
}

// The walk takes pictures through every sub-folder, skips folders whose names begin with ".",
// counts links to folders and other files without entering or taking them, and never walks the
// output folder even where it lies inside the input.
TEST(PlanBatch, WalksByTheWalkRulesAndMirrorsUnderTheOutputFolder) {
  testing::TempTree tree;
  tree.File("in/b.png");
  tree.File("in/a.JPG");
  tree.File("in/notes.txt");
  tree.File("in/sub/deeper/c.jpg");
  tree.File("in/.cache/hidden.jpg");
  tree.File("in/out/old.jpg");
  tree.File("elsewhere/linked.jpg");
  std::filesystem::create_symlink(tree.Root() / "elsewhere", tree.Root() / "in/link");
  const std::string in = (tree.Root() / "in").string();
  const std::string out = (tree.Root() / "in/out").string();

  const TBatchPlan plan = PlanBatch({in + "/"}, out, ".jpg", {}, EndsWithJpgOrPng);
  EXPECT_EQ(Relatives(plan), (std::vector<std::string>{"a.JPG", "b.png", "sub/deeper/c.jpg"}));
  EXPECT_EQ(plan.others, 2u);  // notes.txt and the link
  ASSERT_EQ(plan.items.size(), 3u);
  EXPECT_EQ(plan.items[0].source, in + "/a.JPG");
  EXPECT_EQ(plan.items[0].output, out + "/a.jpg");
  EXPECT_EQ(plan.items[1].output, out + "/b.jpg");
  EXPECT_EQ(plan.items[2].output, out + "/sub/deeper/c.jpg");
  for (const TBatchItem& item : plan.items) EXPECT_EQ(item.error, "");

  // A link named as an input is followed, and a file input keeps only its name.
  const TBatchPlan named = PlanBatch({(tree.Root() / "in/link").string(), in + "/b.png"}, out,
                                     ".jpg", {}, EndsWithJpgOrPng);
  EXPECT_EQ(Relatives(named), (std::vector<std::string>{"linked.jpg", "b.png"}));
  EXPECT_EQ(named.items[1].output, out + "/b.jpg");
}

// Two pictures with one output: the first keeps it, the second fails before any work. An input
// that is missing becomes a failing item too.
TEST(PlanBatch, ReportsClashesAndMissingInputs) {
  testing::TempTree tree;
  tree.File("in/a.jpg");
  tree.File("in/a.png");
  const std::string out = (tree.Root() / "out").string();
  const TBatchPlan plan =
      PlanBatch({(tree.Root() / "in").string(), (tree.Root() / "gone").string()}, out, ".jpg", {},
                EndsWithJpgOrPng);
  ASSERT_EQ(plan.items.size(), 3u);
  EXPECT_EQ(plan.items[0].error, "");
  EXPECT_NE(plan.items[1].error.find("is that of " + (tree.Root() / "in/a.jpg").string()),
            std::string::npos);
  EXPECT_EQ(plan.items[2].relative, "gone");
  EXPECT_FALSE(plan.items[2].error.empty());
}

// The parts of every count cover the batch exactly once, and the hash is FNV-1a (its published
// test values).
TEST(PlanBatch, ShardsAreDisjointAndCoverTheBatch) {
  EXPECT_EQ(ShardHash(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(ShardHash("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(ShardHash("foobar"), 0x85944171f73967e8ULL);
  testing::TempTree tree;
  for (int i = 0; i < 40; ++i)
    tree.File("in/f" + std::to_string(i / 10) + "/p" + std::to_string(i) + ".jpg");
  const std::string in = (tree.Root() / "in").string();
  const std::string out = (tree.Root() / "out").string();
  const std::vector<std::string> all =
      Relatives(PlanBatch({in}, out, ".jpg", {}, EndsWithJpgOrPng));
  ASSERT_EQ(all.size(), 40u);
  for (const int count : {1, 2, 3, 7}) {
    SCOPED_TRACE(count);
    std::multiset<std::string> covered;
    for (int index = 1; index <= count; ++index) {
      for (const std::string& name :
           Relatives(PlanBatch({in}, out, ".jpg", {index, count}, EndsWithJpgOrPng))) {
        EXPECT_TRUE(InShard(name, {index, count}));
        covered.insert(name);
      }
    }
    EXPECT_EQ(covered, std::multiset<std::string>(all.begin(), all.end()));
  }
}

}  // namespace
}  // namespace pelora
