#pragma once
// The building blocks of form screens: a page with an error banner and a save action
// (`FormPage`), a labelled row (`FormRow`) with the text fields that sit at its end, the animated
// error banner, and the two small editor buttons (`EntryButton`, `InfoMessageButton`). None of
// them holds the form's data: owners pass what to show and get edits back through callbacks.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/frame/app_bar.h"
#include "orvia_ui/lists/decoration_list_item.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/textinput/text_field.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class AnimationController;
class ListFooter;
class ScrollColumn;
}  // namespace orvia

namespace veldra {

class Scaffold;

// A compact circled plus ("Add") or circled minus ("Remove") that springs when pressed.
class EntryButton : public QWidget {
 public:
  EntryButton(std::function<void()> onPressed, bool isAdd, QWidget* parent = nullptr);
  orvia::IconButton* button() const { return button_; }
  bool isAdd() const { return isAdd_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  orvia::IconButton* button_;
  QWidget* press_ = nullptr;
  bool isAdd_;
};

// A compact info button in the error colour ("Tip") that shows its message in an alert.
class InfoMessageButton : public orvia::IconButton {
 public:
  explicit InfoMessageButton(QString message, QWidget* parent = nullptr, double glyphSize = 20);
  const QString& message() const { return message_; }

 private:
  void applyTheme();
  QString message_;
  double glyphSize_;
  orvia::WidgetThemeContext theme_;  // the error colour follows the theme it is shown under
};

// The banner that grows in (300 ms) when a message is set and shrinks away when it is cleared.
class ErrorBanner : public QWidget {
 public:
  explicit ErrorBanner(std::optional<QString> message = std::nullopt, QWidget* parent = nullptr);
  ~ErrorBanner() override;
  void setMessage(std::optional<QString> message);
  const std::optional<QString>& message() const { return message_; }
  // A control at the banner's end (a Retry button); the banner owns it. None removes it.
  void setAction(QWidget* action);
  QWidget* action() const { return action_; }
  // The share of the full height shown now (0 while hidden).
  double shown() const;
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double fullHeight(double width) const;
  double actionWidth() const;
  void placeAction();
  QWidget* action_ = nullptr;
  std::optional<QString> message_;
  QString painted_;  // kept while the banner shrinks away
  std::unique_ptr<orvia::AnimationController> size_;
  Subscription sizeSub_;
  orvia::WidgetThemeContext theme_;
};

// A row with a title and, optionally, a trailing control: the title gets half of the width
// when there is a trailing control and wraps onto two lines before it is cut.
struct FormRowConfig {
  QString title;
  QWidget* trailing = nullptr;
  QWidget* leading = nullptr;  // an EntryButton
  bool invalid = false;
  std::function<void()> onTap;
  // The title's colour (a destructive "Delete" row); none: the row's own.
  std::function<orvia::Color(const orvia::ColorScheme&)> titleInk;
};

class FormRow : public orvia::DecorationListItem {
 public:
  explicit FormRow(FormRowConfig config, QWidget* parent = nullptr);
  bool invalid() const { return invalid_; }
  void setInvalid(bool invalid);
  QWidget* trailingControl() const { return trailing_; }
  QWidget* titleLabel() const { return title_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* title_;
  QWidget* trailing_;
  bool invalid_;
};

// The text field at the end of a form row: end-aligned, borderless, no padding.
struct FormFieldConfig {
  QString text;
  std::optional<QString> hint;
  std::optional<int> maxLength;
  // Applied to every edit before the length limit (a field of digits only); none lets all through.
  std::vector<orvia::TextInputFormatter> inputFormatters;
  Qt::InputMethodHints inputHints = Qt::ImhNone;
  bool obscureText = false;
  bool autofocus = false;
  bool autocorrect = true;
  bool enableSuggestions = true;
  std::function<void(const QString&)> onChanged;
  std::function<void(const QString&)> onSubmitted;
};
orvia::TextField* formRowTextField(FormFieldConfig config, QWidget* parent = nullptr);

// A secret field with a show/hide button; starts obscured.
class FormRowSecretTextField : public QWidget {
 public:
  explicit FormRowSecretTextField(FormFieldConfig config, QWidget* parent = nullptr);
  bool obscured() const { return obscured_; }
  orvia::TextField* field() const { return field_; }
  orvia::IconButton* toggle() const { return toggle_; }
  void flip();
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  orvia::TextField* field_;
  orvia::IconButton* toggle_;
  bool obscured_ = true;
};

struct FormPageConfig {
  QString title;
  std::function<void()> onSave;
  std::optional<QString> saveLabel;
  std::vector<orvia::IconButtonData> actions;
  std::optional<QString> errorMessage;
  bool saving = false;
  bool saveEnabled = true;
  bool showSave = true;
  std::vector<QWidget*> children;  // the form's sections, in order
  QWidget* bottomButton = nullptr;
};

// The save action of a form page: check mark, the label or "Save", no callback while saving.
std::optional<orvia::IconButtonData> formSaveAction(const FormPageConfig& config);

class FormPage : public QWidget {
 public:
  explicit FormPage(FormPageConfig config, QWidget* parent = nullptr);
  // Keeps the sections; updates the banner and the save action.
  void setErrorMessage(std::optional<QString> message);
  // Scrolls the list back to its head, where the error banner stands (a form scrolled down to its
  // last rows would show nothing of a new error otherwise).
  void revealBanner();
  // Scrolls the least that shows `entry` (a widget of the form's sections) whole.
  void reveal(QWidget* entry);
  void setSaving(bool saving);
  void setSaveEnabled(bool enabled);
  Scaffold* scaffold() const { return scaffold_; }
  ErrorBanner* banner() const { return banner_; }
  const FormPageConfig& config() const { return config_; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyBar();
  FormPageConfig config_;
  Scaffold* scaffold_ = nullptr;
  ErrorBanner* banner_ = nullptr;
  orvia::ScrollColumn* column_ = nullptr;
};

// The multi-line batch input: one field of at least four lines in a list row, and under it the
// latest parse's counts while the text holds more than white space.
struct BatchSectionConfig {
  std::optional<QString> hint;  // none: "One URL per line"
  QString text;
  std::function<void(const QString&)> onChanged;  // the whole text, on every edit
};

class BatchSection : public QWidget {
 public:
  explicit BatchSection(BatchSectionConfig config, QWidget* parent = nullptr);
  // The latest parse result's counts (entries to add, skipped as existing), or none.
  template <typename Parsed>
  void setParsed(const std::optional<Parsed>& parsed) {
    setCounts(parsed ? std::optional<std::pair<int, int>>({int(parsed->values.size()), parsed->skipped}) : std::nullopt);
  }
  void setCounts(std::optional<std::pair<int, int>> counts);
  // The footer shown now, or none.
  std::optional<QString> footerText() const;
  orvia::TextField* field() const { return field_; }

 private:
  void refreshFooter();
  orvia::TextField* field_ = nullptr;
  QWidget* footerSlot_ = nullptr;
  orvia::ListFooter* footer_ = nullptr;
  std::optional<std::pair<int, int>> counts_;
  std::function<void(const QString&)> onChanged_;
};

}  // namespace veldra
