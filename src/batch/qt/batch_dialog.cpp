/*
 * Builds the batch dialog's form and runs one folder conversion at a time through TJob. StartBatch
 * reads and checks the fields, then hands the job a closure that prepares the output folder, plans
 * the items and calls RunBatch, counting outcomes into a shared TProgress. Each count is queued as
 * a copy to the dialog's thread, where Show updates the bar and the status line; End reports the
 * final state and emits BatchEnded. SetRunning locks the form while a job runs, and reject turns
 * Esc or close into a cancel request.
 */
#include "batch/qt/batch_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/batch_run.h"
#include "platform/codec/codec.h"
#include "toolkit/qt/job.h"

namespace pelora {

// What a run has come to, counted on the job's thread and shown on the dialog's.
struct TBatchDialog::TProgress {
  size_t total = 0;
  // Every outcome bumps this and exactly one of done, skipped or failed, so those three always add
  // up to it.
  size_t finished = 0;
  size_t done = 0;
  size_t skipped = 0;
  size_t failed = 0;
  // Summed as before minus after for each done picture, so it goes below zero when outputs grow.
  int64_t saved = 0;  // bytes the done pictures' outputs are smaller than their sources
};

namespace {

// The rules in the order of the rule box.
constexpr TQualityRule::Kind kRules[] = {
    TQualityRule::Kind::kQuality, TQualityRule::Kind::kTargetSize, TQualityRule::Kind::kTargetSsim,
    TQualityRule::Kind::kTargetButteraugli};

// The number the rule box starts each rule with.
const char* DefaultNumber(TQualityRule::Kind kind) {
  switch (kind) {
    case TQualityRule::Kind::kQuality:
      return "64";
    case TQualityRule::Kind::kTargetSize:
      return "200000";
    case TQualityRule::Kind::kTargetSsim:
      return "0.95";
    case TQualityRule::Kind::kTargetButteraugli:
      break;
  }
  return "1.5";
}

// The settings the fields give, or the reason they give none.
struct TFieldsRead {
  std::optional<TBatchSettings> settings;
  QString error;
};

// Checks the number text against the chosen rule's range and fills one TBatchSettings, or returns
// the message to show; jobs is the ideal thread count, held to at least 1.
TFieldsRead ReadSettings(TCodec codec, TQualityRule::Kind kind, const QString& text) {
  TBatchSettings settings;
  settings.codec = codec;
  settings.rule.kind = kind;
  settings.jobs = std::max(1, QThread::idealThreadCount());
  bool number = false;
  const double value = text.trimmed().toDouble(&number);
  // Whole means integral: 64 passes and 64.5 fails; quality and size need this, while SSIM and
  // butteraugli take fractions.
  const bool whole = number && value == std::floor(value);
  switch (kind) {
    case TQualityRule::Kind::kQuality:
      if (!whole || value < 1 || value > 100) return {std::nullopt, "品質は 1 から 100 の整数です"};
      // The range check has kept the value within 1..100, which fits uint8_t.
      settings.quality = static_cast<uint8_t>(value);
      break;
    case TQualityRule::Kind::kTargetSize:
      if (!whole || value < 1 || value > 1e15) {
        return {std::nullopt, "目標ファイルサイズは 1 以上のバイト数です"};
      }
      settings.rule.bytes = static_cast<int64_t>(value);
      break;
    case TQualityRule::Kind::kTargetSsim:
      if (!number || value <= 0.0 || value > 1.0) {
        return {std::nullopt, "目標 SSIM は 0 より大きく 1 以下の数です"};
      }
      settings.rule.figure = value;
      break;
    case TQualityRule::Kind::kTargetButteraugli:
      if (!number || value <= 0.0 || value > 1000.0) {
        return {std::nullopt, "目標 butteraugli は 0 より大きく 1000 以下の数です"};
      }
      settings.rule.figure = value;
      break;
  }
  return {settings, QString()};
}

// Builds the count line: head, then "finished / total", a failure count only when there are
// failures, and the savings in whole KB (2047 bytes show as 1).
QString CountLine(const char* head, size_t finished, size_t total, size_t failed, int64_t saved) {
  QString line = QString("%1%2 / %3 ファイル").arg(head).arg(finished).arg(total);
  if (failed > 0) line += QString("  失敗 %1").arg(failed);
  line += QString("  節約 %1 KB").arg(saved / 1024);
  return line;
}

}  // namespace

TBatchDialog::TBatchDialog(QWidget* owner)
    : QDialog(owner),
      input_(new QLineEdit(this)),
      output_(new QLineEdit(this)),
      codec_(new QComboBox(this)),
      rule_(new QComboBox(this)),
      number_(new QLineEdit(this)),
      browse_input_(new QPushButton("参照...", this)),
      browse_output_(new QPushButton("参照...", this)),
      start_(new QPushButton("開始(&S)", this)),
      cancel_(new QPushButton("閉じる", this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      job_(std::make_unique<TJob>()) {
  setObjectName("BatchDialog");
  setWindowTitle("フォルダを一括変換");
  input_->setObjectName("BatchInput");
  output_->setObjectName("BatchOutput");
  codec_->setObjectName("BatchCodec");
  rule_->setObjectName("BatchRule");
  number_->setObjectName("BatchNumber");
  start_->setObjectName("BatchStart");
  cancel_->setObjectName("BatchCancel");
  progress_->setObjectName("BatchProgress");
  status_->setObjectName("BatchStatus");
  for (const TCodecInfo& info : Codecs()) {
    codec_->addItem(QString::fromUtf8(info.title.data(), static_cast<qsizetype>(info.title.size())),
                    static_cast<int>(info.codec));
  }
  rule_->addItems({"品質", "目標ファイルサイズ (バイト)", "目標 SSIM", "目標 butteraugli"});
  number_->setText(DefaultNumber(kRules[0]));

  auto* form = new QFormLayout;
  // Each folder row puts the edit, stretched, beside its browse button, which opens Browse for
  // that same edit.
  const auto folder_row = [this, form](const char* caption, QLineEdit* edit, QPushButton* browse) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    // A layout takes no buddy: the label is made here so that its key reaches the field.
    auto* label = new QLabel(caption, this);
    label->setBuddy(edit);
    form->addRow(label, row);
    connect(browse, &QPushButton::clicked, this, [this, edit] { Browse(edit); });
  };
  folder_row("入力フォルダ(&I):", input_, browse_input_);
  folder_row("出力フォルダ(&O):", output_, browse_output_);
  form->addRow("形式(&F):", codec_);
  form->addRow("品質の決め方(&R):", rule_);
  form->addRow("値(&V):", number_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(start_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  progress_->setRange(0, 1);
  progress_->setValue(0);
  start_->setDefault(true);
  setMinimumWidth(460);

  connect(rule_, &QComboBox::currentIndexChanged, this, [this] { RuleChanged(); });
  connect(start_, &QPushButton::clicked, this, [this] { StartBatch(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

TBatchDialog::~TBatchDialog() = default;

bool TBatchDialog::Running() const {
  return job_->Running();
}

void TBatchDialog::reject() {
  if (!Running()) {
    QDialog::reject();
    return;
  }
  // The pictures under way end whole; no other starts.
  job_->Cancel();
  status_->setText("キャンセルしています...");
  // Cancel stays disabled until End calls SetRunning, which enables it again, so a second press
  // cannot repeat the request.
  cancel_->setEnabled(false);
}

void TBatchDialog::RuleChanged() {
  // currentIndex is -1 when nothing is selected; clamping it to 0 keeps the kRules index in range.
  number_->setText(DefaultNumber(kRules[std::max(0, rule_->currentIndex())]));
}

void TBatchDialog::Browse(QLineEdit* edit) {
  const QString folder = QFileDialog::getExistingDirectory(this, "フォルダの参照", edit->text());
  if (!folder.isEmpty()) edit->setText(folder);
}

void TBatchDialog::StartBatch() {
  if (Running()) return;
  const std::string input = input_->text().trimmed().toStdString();
  const std::string output = output_->text().trimmed().toStdString();
  const auto codec = static_cast<TCodec>(codec_->currentData().toInt());
  const TFieldsRead read =
      ReadSettings(codec, kRules[std::max(0, rule_->currentIndex())], number_->text());
  // Later checks overwrite earlier ones, so only one message shows: an empty output folder wins
  // over an empty input, which wins over a bad number.
  QString problem = read.error;
  if (input.empty()) problem = "入力フォルダを指定してください";
  if (output.empty()) problem = "出力フォルダを指定してください";
  if (!problem.isEmpty()) {
    status_->setText(problem);
    return;
  }
  // Reaching here means read.error was empty, and ReadSettings returns an empty error only
  // together with filled settings.
  const TBatchSettings settings = *read.settings;
  // Shared by the work, which counts, and the dialog, which shows a copy of each count.
  auto progress = std::make_shared<TProgress>();
  SetRunning(true);
  // A range of 0..0 makes the bar a busy indicator until the plan's total is known.
  progress_->setRange(0, 0);
  status_->setText("フォルダを調べています...");
  job_->Start(
      [this, input, output, settings, progress](std::stop_token stop) {
        PrepareOutFolder({input}, output);
        const TBatchPlan plan = PlanBatch({input}, output, CodecInfo(settings.codec).extension,
                                          TShard{}, IsBatchPicture);
        progress->total = plan.items.size();
        // Queues a copy of the counts rather than the pointer, so Show reads a snapshot while the
        // work goes on counting.
        QMetaObject::invokeMethod(
            this, [this, shown = *progress] { Show(shown); }, Qt::QueuedConnection);
        TBatchControls controls;
        // stop is captured by reference; it stays valid while this closure runs, and that covers
        // the whole RunBatch call.
        controls.stop = [&stop] { return stop.stop_requested(); };
        // Called with each item's outcome: it counts the outcome by status, adds the size saved
        // for done pictures and queues a fresh snapshot to Show.
        controls.finished = [this, progress](size_t, const TBatchOutcome& outcome) {
          ++progress->finished;
          if (outcome.status == TBatchOutcome::Status::kDone) {
            ++progress->done;
            progress->saved += outcome.before - outcome.after;
          } else if (outcome.status == TBatchOutcome::Status::kSkipped) {
            ++progress->skipped;
          } else {
            ++progress->failed;
          }
          QMetaObject::invokeMethod(
              this, [this, shown = *progress] { Show(shown); }, Qt::QueuedConnection);
        };
        RunBatch(plan, settings, controls);
      },
      [this, progress](TJobEnd how, std::exception_ptr error) { End(how, error, *progress); });
}

void TBatchDialog::Show(const TProgress& progress) {
  // Running asks the job, so a count that was queued earlier but arrives after the job has ended
  // is dropped and cannot overwrite End's final line.
  if (!Running()) return;
  // With no pictures the range stays 0..1 rather than 0..0, which would bring back the busy
  // indicator.
  progress_->setRange(0, static_cast<int>(std::max<size_t>(progress.total, 1)));
  progress_->setValue(static_cast<int>(progress.finished));
  status_->setText(
      CountLine("", progress.finished, progress.total, progress.failed, progress.saved));
}

void TBatchDialog::End(TJobEnd how, const std::exception_ptr& error, const TProgress& progress) {
  SetRunning(false);
  progress_->setRange(0, static_cast<int>(std::max<size_t>(progress.total, 1)));
  progress_->setValue(static_cast<int>(progress.finished));
  // Rethrowing the stored exception lets the catch clauses pick the text: an output folder that is
  // the input gets its own message, any other std::exception shows its what().
  if (how == TJobEnd::kFailed) {
    QString reason;
    try {
      std::rethrow_exception(error);
    } catch (const EOutFolderIsInput&) {
      reason = "出力フォルダが入力フォルダと同じです";
    } catch (const std::exception& e) {
      reason = QString::fromStdString(e.what());
    }
    status_->setText("一括変換できません: " + reason);
  } else if (how == TJobEnd::kCancelled) {
    // A cancelled run shows how far it got, using the same count line as Show.
    status_->setText(CountLine("キャンセルしました: ", progress.finished, progress.total,
                               progress.failed, progress.saved));
  } else {
    status_->setText(QString("完了: 変換 %1, スキップ %2, 失敗 %3  節約 %4 KB")
                         .arg(progress.done)
                         .arg(progress.skipped)
                         .arg(progress.failed)
                         .arg(progress.saved / 1024));
  }
  emit BatchEnded();
}

// Locks every input and the start button while a job runs; cancel stays enabled in both states and
// only changes its caption, while reject uses Running to decide between cancelling and closing.
void TBatchDialog::SetRunning(bool running) {
  for (QWidget* field : std::vector<QWidget*>{input_, output_, browse_input_, browse_output_,
                                              codec_, rule_, number_, start_}) {
    field->setEnabled(!running);
  }
  cancel_->setEnabled(true);
  cancel_->setText(running ? "キャンセル" : "閉じる");
}

}  // namespace pelora
