#pragma once
// The form that asks for one address with an optional name and an optional age secret key, or,
// in batch mode, for many addresses pasted one per line. Validated on submit; afterwards every
// edit validates again and the first issue shows in the banner and marks its row.
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/input_parsing.h"

namespace orvia {
class TextField;
}

namespace veldra {

class AppLocalizations;
class BatchSection;
class FormPage;
class FormRow;
class FormRowSecretTextField;

// One submitted entry.
struct NamedUrl {
  QString ageSecretKey;
  QString label;
  QString url;
  bool operator==(const NamedUrl&) const = default;
};

enum class NamedUrlField { label, url, ageSecretKey };
struct NamedUrlIssue {
  NamedUrlField field;
  QString message;
  bool operator==(const NamedUrlIssue&) const = default;
};

using TextValidator = std::function<std::optional<QString>(const QString&)>;

// The longest address one batch line may hold.
inline constexpr int kBatchUrlMaxLength = 2048;

// Pasted text parsed into items, with the texts of its problems.
template <typename T>
struct BatchInput {
  QString label;
  QString hint;
  std::function<ParsedInput<T>(const QString&)> parse;
  std::function<QString(const InputIssue&)> issueText;

  // The first three issues, one "Line {line}: {message}" each; none without issues.
  std::optional<QString> issuesOf(const AppLocalizations& l10n, const std::optional<ParsedInput<T>>& parsed) const;
  // The issues, else (once submitted) the empty message when nothing was entered.
  std::optional<QString> errorOf(const AppLocalizations& l10n, const std::optional<ParsedInput<T>>& parsed,
                                 bool submitted) const;
};

struct NamedUrlFormConfig {
  QString title;
  QString initialLabel;
  QString initialUrl;
  std::optional<QString> urlLabel;  // "URL" when none
  std::optional<QString> batchTip;  // "One URL per line" when none
  TextValidator labelValidator;
  TextValidator urlValidator;
  bool allowBatch = true;
  QSet<QString> existingUrls;
  bool withAgeSecretKey = false;
};

// The checks of the form, open for tests.
std::optional<QString> namedUrlCheck(const NamedUrlFormConfig& config, const QString& text, const AppLocalizations& l10n);
std::optional<QString> namedUrlBatchCheck(const NamedUrlFormConfig& config, const QString& text,
                                          const AppLocalizations& l10n);
std::optional<NamedUrlIssue> namedUrlIssue(const NamedUrlFormConfig& config, const QString& label, const QString& url,
                                           const AppLocalizations& l10n);
BatchInput<QString> namedUrlBatchInput(const NamedUrlFormConfig& config, const AppLocalizations& l10n);

class NamedUrlForm : public QWidget {
 public:
  NamedUrlForm(NamedUrlFormConfig config, std::function<void(const std::vector<NamedUrl>&)> onSubmitted,
               QWidget* parent = nullptr);

  void submit();
  void toggleBatch();
  bool batchMode() const { return batch_; }
  bool submitted() const { return submitted_; }
  std::optional<NamedUrlIssue> issue() const;
  const std::optional<ParsedInput<QString>>& parsed() const { return parsed_; }

  FormPage* page() const { return page_; }
  FormRow* labelRow() const { return labelRow_; }
  FormRow* urlRow() const { return urlRow_; }
  FormRow* ageKeyRow() const { return ageRow_; }
  orvia::TextField* labelField() const { return labelField_; }
  orvia::TextField* urlField() const { return urlField_; }
  FormRowSecretTextField* ageKeyField() const { return ageKey_; }
  orvia::TextField* batchField() const { return batchField_; }
  BatchSection* batchSection() const { return batchSection_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void refresh();
  std::optional<NamedUrlIssue> currentIssue() const;
  QString urlLabel() const;

  NamedUrlFormConfig config_;
  std::function<void(const std::vector<NamedUrl>&)> onSubmitted_;
  QString label_;
  QString url_;
  QString ageKeyText_;
  QString batchText_;
  bool batch_ = false;
  bool submitted_ = false;
  std::optional<ParsedInput<QString>> parsed_;
  FormPage* page_ = nullptr;
  FormRow* labelRow_ = nullptr;
  FormRow* urlRow_ = nullptr;
  FormRow* ageRow_ = nullptr;
  orvia::TextField* labelField_ = nullptr;
  orvia::TextField* urlField_ = nullptr;
  FormRowSecretTextField* ageKey_ = nullptr;
  orvia::TextField* batchField_ = nullptr;
  BatchSection* batchSection_ = nullptr;
};

// Opens the form in a form sheet; the entries, or none when closed without submitting.
QCoro::Task<std::optional<std::vector<NamedUrl>>> showNamedUrlsForm(
    QWidget* context, QSet<QString> existingUrls, QString title, TextValidator urlValidator,
    std::optional<QString> batchTip = std::nullopt, TextValidator labelValidator = {},
    std::optional<QString> urlLabel = std::nullopt, bool withAgeSecretKey = false);

}  // namespace veldra
