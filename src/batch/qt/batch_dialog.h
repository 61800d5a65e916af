#pragma once

// The window's "フォルダを一括変換" dialog: the pictures of one folder tree through the same run
// as `pelora-cli batch`, mirrored into an output folder, as a job with a progress bar and a
// button that cancels it. The window stays usable meanwhile: the dialog is modeless and the
// work runs on the job's threads.

#include <QDialog>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace pelora {

class TJob;
enum class TJobEnd;

class TBatchDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TBatchDialog(QWidget* owner);
  // Cancels a running batch and waits for the pictures under way to end.
  ~TBatchDialog() override;

  QLineEdit* InputEdit() const { return input_; }
  QLineEdit* OutputEdit() const { return output_; }
  QComboBox* CodecBox() const { return codec_; }
  QComboBox* RuleBox() const { return rule_; }
  QLineEdit* NumberEdit() const { return number_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* CancelButton() const { return cancel_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QLabel* StatusLabel() const { return status_; }
  bool Running() const;

 signals:
  // A run has ended: finished, failed or cancelled; the status line tells which.
  void BatchEnded();

 protected:
  // Esc and the title bar's close button cancel a running batch instead of hiding the dialog.
  void reject() override;

 private:
  struct TProgress;

  void StartBatch();
  void RuleChanged();
  void Browse(QLineEdit* edit);
  void Show(const TProgress& progress);
  void End(TJobEnd how, const std::exception_ptr& error, const TProgress& progress);
  void SetRunning(bool running);

  QLineEdit* input_;
  QLineEdit* output_;
  QComboBox* codec_;
  QComboBox* rule_;
  QLineEdit* number_;
  QPushButton* browse_input_;
  QPushButton* browse_output_;
  QPushButton* start_;
  QPushButton* cancel_;
  QProgressBar* progress_;
  QLabel* status_;
  std::unique_ptr<TJob> job_;
};

}  // namespace pelora
