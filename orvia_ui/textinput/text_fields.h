#pragma once
// Ready-made uses of the text field: the pill search box, the secret field with its eye button,
// read-only selectable text and the dialog that asks for one text value.

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/icons/glyph.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/textinput/text_form_field.h"

namespace orvia {

class FocusRingRule;
class IconButton;
class LabelButton;
class GlyphIcon;

const GlyphPtr& clearGlyph();
const GlyphPtr& eyeGlyph();
const GlyphPtr& eyeOffGlyph();

struct SearchFieldConfig {
  std::function<void(const QString&)> onChanged;
  std::function<void()> onSubmitted;
  bool autofocus = false;
  std::optional<double> height;  // 44 when none
  GlyphPtr glyph;                // the magnifier when none
  std::optional<QString> hintText;
  QWidget* trailing = nullptr;
};

class SearchField : public QWidget {
 public:
  explicit SearchField(SearchFieldConfig config, QWidget* parent = nullptr);
  ~SearchField() override;
  TextField* field() const { return field_; }
  IconButton* clearButton() const { return clear_; }
  bool clearShown() const;
  void clear();
  // Whether the pill shows the focus ring.
  bool ringShown() const;

 private:
  void rebuild();
  SearchFieldConfig config_;
  TextField* field_ = nullptr;
  QWidget* prefix_ = nullptr;
  QWidget* suffix_ = nullptr;
  IconButton* clear_ = nullptr;
  std::unique_ptr<FocusRingRule> ring_;  // last: it goes first
};

struct SecretFieldConfig {
  InputDecoration decoration;
  int maxLines = 1;  // lines while shown
  std::optional<int> maxLength;
  std::function<void(const QString&)> onFieldSubmitted;
  TextValidator validator;
  std::optional<QString> initialValue;
  bool autofocus = false;
  bool validateOnInteraction = false;
};

// A form field for passwords and keys: hidden until revealed with the eye button; never
// copied, cut, dragged, predicted or read out.
class SecretTextFormField : public QWidget {
 public:
  explicit SecretTextFormField(SecretFieldConfig config, QWidget* parent = nullptr);
  TextField* field() const { return field_; }
  TextFormField* formField() const { return form_; }
  IconButton* toggleButton() const { return toggle_; }
  bool obscured() const { return obscured_; }
  void setObscured(bool obscured);
  // Runs the validator and shows its message; true when valid.
  bool validate() { return form_->validate(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateToggle();
  void toggle();
  SecretFieldConfig config_;
  TextFormField* form_ = nullptr;
  TextField* field_ = nullptr;
  IconButton* toggle_ = nullptr;
  bool obscured_ = true;
  bool focusBackAfterToggle_ = false;  // a click on the eye took the focus from the field
};

struct SelectableTextConfig {
  std::optional<QString> data;
  std::optional<TextSpan> textSpan;  // shown instead of data when given
  std::optional<TextStyle> style;    // merged over the ambient default text style
  Qt::Alignment textAlign = Qt::AlignLeading;
};

// Read-only text, plain or rich, that can be selected and copied. Each run of a rich span is
// shown in its own style (emoji in the emoji family); a new span with the same plain text keeps
// the selection and only restyles, a new plain text clears it.
class SelectableText : public QWidget {
 public:
  explicit SelectableText(SelectableTextConfig config, QWidget* parent = nullptr);
  explicit SelectableText(const QString& data, QWidget* parent = nullptr);

  void setData(std::optional<QString> data);
  void setTextSpan(std::optional<TextSpan> span);
  void setStyle(std::optional<TextStyle> style);
  void setTextAlign(Qt::Alignment align);
  const SelectableTextConfig& config() const { return config_; }
  // What is shown: textSpan, else a plain span of data.
  const TextSpan& span() const { return span_; }
  TextField* field() const { return field_; }

 private:
  TextSpan spanFromConfig() const;
  void setSpan(TextSpan span);
  // The field's style: the ambient default text style with the own style merged over it.
  std::optional<TextStyle> fieldStyle() const;
  void restyle();
  void applyRuns();

  SelectableTextConfig config_;
  TextSpan span_;
  TextField* field_ = nullptr;
  WidgetThemeContext theme_;
  Subscription ambientStyle_;
  Subscription emojiFont_;
};

struct InputDialogConfig {
  QString title;
  QString value;
  std::optional<QString> suffixText;
  std::optional<QString> labelText;
  std::optional<QString> hintText;
  std::optional<QString> resetValue;
  TextValidator validator;
  bool obscureText = false;
  std::optional<int> maxLength;
  std::vector<TextInputFormatter> inputFormatters;
  std::optional<Qt::InputMethodHints> keyboardType;  // a URL keyboard when none
  bool selectAll = false;
};

// Asks for one text value: the kit's alert dialog in its input layout. Completes once: with the
// text (submit), with the reset value (reset), or with nothing (cancel or dismissal). The caller
// presents it as a dialog.
class AlertActionButton;
class AlertDialog;

class InputDialog : public QWidget {
 public:
  InputDialog(InputDialogConfig config, std::function<void(std::optional<QString>)> onDone, QWidget* parent = nullptr);

  TextField* field() const { return field_; }
  TextFormField* formField() const { return form_; }
  AlertDialog* alertDialog() const { return dialog_; }
  AlertActionButton* firstButton() const { return first_; }
  AlertActionButton* submitButton() const { return submit_; }
  bool showsReset() const;
  bool finished() const { return finished_; }

  void submit();
  void cancel();
  void reset();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool validate();
  void finish(std::optional<QString> result);
  void updateFirstButton();

  InputDialogConfig config_;
  std::function<void(std::optional<QString>)> onDone_;
  AlertDialog* dialog_ = nullptr;
  TextFormField* form_ = nullptr;
  TextField* field_ = nullptr;
  SecretTextFormField* secret_ = nullptr;
  AlertActionButton* first_ = nullptr;
  AlertActionButton* submit_ = nullptr;
  bool shownReset_ = false;
  bool finished_ = false;
};

}  // namespace orvia
