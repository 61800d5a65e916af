// The toolkit's own dialogs speak Japanese once the program's start-up has run.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "app/application.h"

namespace pelora {
namespace {

TEST(PrepareApplication, ToolkitDialogsAndButtonsSpeakJapanese) {
  ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm"))
      << "the toolkit's Japanese translation is missing: install qt6-translations-l10n";
  PrepareApplication();
  QMessageBox box(QMessageBox::Question, "t", "q",
                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), "キャンセル");
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), "はい(&Y)");
  EXPECT_EQ(box.button(QMessageBox::No)->text().toStdString(), "いいえ(&N)");
  // The file, colour and print dialogs take their texts from the same translation.
  const struct {
    const char* context;
    const char* english;
    const char* japanese;
  } texts[] = {{"QFileDialog", "Look in:", "アドレス:"},
               {"QColorDialog", "Select Color", "色を選択"},
               {"QPrintDialog", "Print", "印刷"}};
  for (const auto& t : texts) {
    EXPECT_EQ(QCoreApplication::translate(t.context, t.english).toStdString(), t.japanese)
        << t.context;
  }
}

}  // namespace
}  // namespace pelora
