#include "batch/qt/batch_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../platform/jpeg_test_util.h"
#include "platform/codec/codec.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

class BatchDialogTest : public ::testing::Test {
 protected:
  BatchDialogTest() { dialog_.show(); }

  std::string In() const { return dir_.File("in"); }
  std::string Out() const { return dir_.File("out"); }

  // `count` pictures of the test pattern, spread over two folders.
  void Pictures(int count, int size) {
    for (int i = 0; i < count; ++i) {
      const fs::path path =
          fs::path(In()) / (i % 2 == 0 ? "a" : "b/c") / ("p" + std::to_string(i) + ".bmp");
      fs::create_directories(path.parent_path());
      testing::TestPicture(size, size).SaveToFile(path.string());
    }
  }

  // The outputs below OUT, each checked to be a whole file of its codec.
  size_t WholeOutputs(TCodec codec) const {
    size_t count = 0;
    if (!fs::exists(Out())) return 0;
    for (const auto& entry : fs::recursive_directory_iterator(Out())) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(entry.path().extension().string(), std::string(CodecInfo(codec).extension));
      const std::vector<uint8_t> bytes = testing::FileBytes(entry.path().string());
      EXPECT_NO_THROW(DecodePicture(codec, bytes.data(), bytes.size())) << entry.path();
      ++count;
    }
    return count;
  }

  // Fills the fields and presses Start; true when the run ended within the time.
  bool Run(int codec_index, int rule_index, const QString& number) {
    dialog_.InputEdit()->setText(QString::fromStdString(In()));
    dialog_.OutputEdit()->setText(QString::fromStdString(Out()));
    dialog_.CodecBox()->setCurrentIndex(codec_index);
    dialog_.RuleBox()->setCurrentIndex(rule_index);
    dialog_.NumberEdit()->setText(number);
    QSignalSpy ended(&dialog_, &TBatchDialog::BatchEnded);
    QTest::mouseClick(dialog_.StartButton(), Qt::LeftButton);
    return ended.wait(60000);
  }

  QString Status() const { return dialog_.StatusLabel()->text(); }

  testing::TempDir dir_;
  TBatchDialog dialog_{nullptr};
};

// A run mirrors the tree, fills the bar and tells the counts; a second run skips everything.
TEST_F(BatchDialogTest, RunsTheBatchAsAJobAndFillsTheBar) {
  Pictures(5, 40);
  ASSERT_TRUE(Run(1, 2, "0.9"));  // WebP, SSIM at least 0.9
  EXPECT_TRUE(Status().startsWith("完了: 変換 5, スキップ 0, 失敗 0")) << Status().toStdString();
  EXPECT_EQ(dialog_.ProgressBar()->maximum(), 5);
  EXPECT_EQ(dialog_.ProgressBar()->value(), 5);
  EXPECT_EQ(WholeOutputs(TCodec::kWebP), 5u);
  EXPECT_TRUE(fs::exists(fs::path(Out()) / "b/c/p1.webp"));
  EXPECT_TRUE(dialog_.StartButton()->isEnabled());
  EXPECT_EQ(dialog_.CancelButton()->text(), "閉じる");
  ASSERT_TRUE(Run(1, 2, "0.9"));
  EXPECT_TRUE(Status().startsWith("完了: 変換 0, スキップ 5, 失敗 0")) << Status().toStdString();
}

// Cancel stops the run after the pictures under way: whole outputs only, fewer than all, and
// pressing Start again completes the rest.
TEST_F(BatchDialogTest, CancelLeavesWholeOutputsAndARerunCompletes) {
  const int total = 40;
  Pictures(total, 256);
  bool cancelled = false;
  QObject::connect(dialog_.ProgressBar(), &QProgressBar::valueChanged, &dialog_, [&](int value) {
    if (value >= 1 && !cancelled) {
      cancelled = true;
      EXPECT_EQ(dialog_.CancelButton()->text(), "キャンセル");
      EXPECT_FALSE(dialog_.StartButton()->isEnabled());
      for (const QPushButton* button : dialog_.findChildren<QPushButton*>()) {
        if (button->text() == "参照...") {
          EXPECT_FALSE(button->isEnabled());
        }
      }
      QTest::mouseClick(dialog_.CancelButton(), Qt::LeftButton);
    }
  });
  ASSERT_TRUE(Run(0, 2, "0.95"));  // JPEG, SSIM at least 0.95
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(Status().startsWith("キャンセルしました")) << Status().toStdString();
  EXPECT_TRUE(dialog_.isVisible());
  const size_t first = WholeOutputs(TCodec::kJpeg);
  EXPECT_GE(first, 1u);
  EXPECT_LT(first, static_cast<size_t>(total));
  cancelled = true;
  ASSERT_TRUE(Run(0, 2, "0.95"));
  const QString done = QString("完了: 変換 %1, スキップ %2, 失敗 0")
                           .arg(total - static_cast<int>(first))
                           .arg(static_cast<int>(first));
  EXPECT_TRUE(Status().startsWith(done)) << Status().toStdString();
  EXPECT_EQ(WholeOutputs(TCodec::kJpeg), static_cast<size_t>(total));
}

// Fields that give no batch are named on the status line and nothing starts; an output folder
// that is the input folder fails the run before any picture.
TEST_F(BatchDialogTest, RefusesFieldsThatGiveNoBatch) {
  Pictures(1, 16);
  const struct {
    int rule;
    const char* number;
    const char* status;
  } cases[] = {{0, "0", "品質は 1 から 100 の整数です"},
               {0, "64.5", "品質は 1 から 100 の整数です"},
               {1, "-3", "目標ファイルサイズは 1 以上のバイト数です"},
               {2, "1.5", "目標 SSIM は 0 より大きく 1 以下の数です"},
               {3, "x", "目標 butteraugli は 0 より大きく 1000 以下の数です"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    dialog_.InputEdit()->setText(QString::fromStdString(In()));
    dialog_.OutputEdit()->setText(QString::fromStdString(Out()));
    dialog_.RuleBox()->setCurrentIndex(c.rule);
    dialog_.NumberEdit()->setText(c.number);
    QTest::mouseClick(dialog_.StartButton(), Qt::LeftButton);
    EXPECT_EQ(Status(), c.status);
    EXPECT_FALSE(dialog_.Running());
  }
  dialog_.InputEdit()->clear();
  dialog_.RuleBox()->setCurrentIndex(0);
  QTest::mouseClick(dialog_.StartButton(), Qt::LeftButton);
  EXPECT_EQ(Status(), "入力フォルダを指定してください");
  EXPECT_FALSE(fs::exists(Out()));

  dialog_.InputEdit()->setText(QString::fromStdString(In()));
  dialog_.OutputEdit()->setText(QString::fromStdString(In()));
  QSignalSpy ended(&dialog_, &TBatchDialog::BatchEnded);
  QTest::mouseClick(dialog_.StartButton(), Qt::LeftButton);
  ASSERT_TRUE(ended.wait(10000));
  EXPECT_EQ(Status(), "一括変換できません: 出力フォルダが入力フォルダと同じです");
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(In())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// Choosing a rule puts its usual number in the field; each caption's key reaches its field.
TEST_F(BatchDialogTest, EachRuleStartsWithItsUsualNumber) {
  std::map<QString, QWidget*> buddies;
  for (const QLabel* label : dialog_.findChildren<QLabel*>())
    buddies[label->text()] = label->buddy();
  EXPECT_EQ(buddies["入力フォルダ(&I):"], dialog_.InputEdit());
  EXPECT_EQ(buddies["出力フォルダ(&O):"], dialog_.OutputEdit());
  EXPECT_EQ(buddies["値(&V):"], dialog_.NumberEdit());
  const char* numbers[] = {"64", "200000", "0.95", "1.5"};
  for (int rule : {1, 2, 3, 0}) {
    dialog_.RuleBox()->setCurrentIndex(rule);
    EXPECT_EQ(dialog_.NumberEdit()->text(), numbers[rule]);
  }
}

}  // namespace
}  // namespace pelora
