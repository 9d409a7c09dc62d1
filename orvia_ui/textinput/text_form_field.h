#pragma once
// A text field as a form field: its value is the text, a validator turns a value into an error
// text shown under the field, and validation runs on submit (`validate`), always, or once the
// user changed the value. The text may live in a caller's `TextEditingController`: text set on
// it from code reaches the field and the form value as an edit would; replacing the controller
// by none keeps the text shown.

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "lifetime/lifetime.h"
#include "orvia_ui/textinput/text_field.h"

namespace orvia {

// Returns the error text for a value, or none when it is valid.
using TextValidator = std::function<std::optional<QString>(const QString&)>;

// The text a field shows, shared with whoever sets it from code.
class TextEditingController {
 public:
  explicit TextEditingController(QString text = {}) : text_(std::move(text)) {}
  const QString& text() const { return text_; }
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    changed_.notify();
  }
  Subscription listen(std::function<void()> listener) { return changed_.listen(std::move(listener)); }

 private:
  QString text_;
  ChangeNotifier changed_;
};

enum class AutovalidateMode { disabled, always, onUserInteraction };

struct TextFormFieldConfig {
  // The field as shown; its decoration's error text is the validator's while one is shown.
  TextFieldConfig field;
  std::shared_ptr<TextEditingController> controller;  // none: the form field keeps its own
  std::optional<QString> initialValue;                // used without a controller
  TextValidator validator;
  std::function<void(const QString&)> onFieldSubmitted;
  AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
};

class TextFormField : public QWidget {
 public:
  explicit TextFormField(TextFormFieldConfig config, QWidget* parent = nullptr);
  ~TextFormField() override;

  TextField* field() const { return field_; }
  // The controller in use: the configured one, else the form field's own.
  TextEditingController* controller() const;
  QString value() const { return value_; }
  std::optional<QString> errorText() const { return error_; }
  bool hasError() const { return error_.has_value(); }
  bool hasInteractedByUser() const { return interacted_; }

  // Runs the validator and shows its message; true when valid.
  bool validate();
  // Back to the initial value, no error shown.
  void reset();
  // The form's own change handling: stores the value (validating when automatic validation
  // is on), then puts it into the controller when that differs.
  void didChange(const QString& value);
  // None keeps the text shown in a controller of the form field's own.
  void setController(std::shared_ptr<TextEditingController> controller);
  void setAutovalidateMode(AutovalidateMode mode);
  void setValidator(TextValidator validator) { config_.validator = std::move(validator); }
  // The decoration under the validator's error text.
  void setDecoration(InputDecoration decoration);

 private:
  void follow(TextEditingController* controller);
  void controllerChanged();
  void showError();
  bool autovalidates() const;

  TextFormFieldConfig config_;
  TextField* field_ = nullptr;
  std::shared_ptr<TextEditingController> own_;
  Subscription watch_;
  QString value_;
  QString initial_;
  std::optional<QString> error_;
  bool interacted_ = false;
  bool syncing_ = false;
};

}  // namespace orvia
