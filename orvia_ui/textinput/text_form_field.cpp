/*
 * Keeps three copies of one text in step: the field's, the controller's and the form value. Edits
 * and text set on the field or the controller from code lead to didChange(), which stores the
 * value, validates if the mode asks for it and updates the controller. Comparing texts first, and
 * the syncing_ flag around the class's own writes, keep one change from going round in circles.
 */
#include "orvia_ui/textinput/text_form_field.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace orvia {

TextFormField::TextFormField(TextFormFieldConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  // showError() dereferences the decoration, so there has to be one from here on.
  if (!config_.field.decoration) config_.field.decoration = InputDecoration{};
  // The field is enabled as its decoration says.
  config_.field.enabled = std::nullopt;
  if (!config_.controller) own_ = std::make_shared<TextEditingController>(config_.initialValue.value_or(QString()));
  // initial_ is what reset() returns to; replacing the controller later does not change it.
  value_ = initial_ = controller()->text();
  TextFieldConfig fc = config_.field;
  std::function<void(const QString&)> onChanged = fc.onChanged;
  fc.onChanged = [this, onChanged](const QString& text) {
    // An edit can arrive here and through textChanged; whichever comes second finds value_ equal
    // and does nothing. The caller's handler runs last and sees the new value and error.
    if (text != value_) didChange(text);
    if (onChanged) onChanged(text);
  };
  fc.onSubmitted = [this](const QString& text) {
    if (config_.onFieldSubmitted) config_.onFieldSubmitted(text);
  };
  field_ = new TextField(fc, this);
  field_->setText(value_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field_);
  setFocusProxy(field_);
  setSizePolicy(field_->sizePolicy());
  follow(controller());
  // Text set on the field from code counts as a change of the value too (the line core holds
  // the text whichever core is shown).
  QObject::connect(field_->editor(), &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!syncing_ && text != value_) didChange(text);
  });
  if (config_.autovalidateMode == AutovalidateMode::always) validate();
}

// A shared controller can outlive this widget, so listening ends first.
TextFormField::~TextFormField() { watch_ = {}; }

TextEditingController* TextFormField::controller() const {
  return config_.controller ? config_.controller.get() : own_.get();
}

void TextFormField::follow(TextEditingController* controller) {
  watch_ = controller->listen([this] { controllerChanged(); });
}

// Text set on the controller from code: the field shows it and the form takes it as a change.
void TextFormField::controllerChanged() {
  // The change was written by this class itself, so there is nothing to take over.
  if (syncing_) return;
  const QString text = controller()->text();
  if (field_->text() != text) {
    syncing_ = true;
    field_->setText(text);
    syncing_ = false;
  }
  if (text != value_) didChange(text);
}

bool TextFormField::autovalidates() const {
  return config_.autovalidateMode == AutovalidateMode::always ||
         (config_.autovalidateMode == AutovalidateMode::onUserInteraction && interacted_);
}

void TextFormField::didChange(const QString& value) {
  // Stored first, since validate() reads it and the controller's listeners may ask for it.
  value_ = value;
  interacted_ = true;
  if (autovalidates()) validate();
  if (controller()->text() != value) {
    syncing_ = true;
    controller()->setText(value);
    syncing_ = false;
  }
}

bool TextFormField::validate() {
  // Without a validator any value is valid.
  error_ = config_.validator ? config_.validator(value_) : std::nullopt;
  showError();
  return !error_.has_value();
}

void TextFormField::reset() {
  interacted_ = false;
  error_.reset();
  value_ = initial_;
  // With value_ already set and the flag up, these writes do not count as interaction.
  syncing_ = true;
  controller()->setText(initial_);
  field_->setText(initial_);
  syncing_ = false;
  showError();
  if (config_.autovalidateMode == AutovalidateMode::always) validate();
}

void TextFormField::showError() {
  // Works on a copy, so the caller's own error text returns once the validator's is gone.
  InputDecoration d = *config_.field.decoration;
  if (error_) d.errorText = error_;
  field_->setDecoration(d);
}

void TextFormField::setDecoration(InputDecoration decoration) {
  config_.field.decoration = std::move(decoration);
  showError();
}

void TextFormField::setAutovalidateMode(AutovalidateMode mode) {
  config_.autovalidateMode = mode;
  if (autovalidates()) validate();
}

void TextFormField::setController(std::shared_ptr<TextEditingController> controller) {
  if (controller == config_.controller) return;
  if (!controller) {
    // The text shown stays, now in a controller of our own.
    own_ = std::make_shared<TextEditingController>(config_.controller ? config_.controller->text() : value_);
    config_.controller = nullptr;
    follow(own_.get());
    return;
  }
  config_.controller = std::move(controller);
  own_.reset();
  follow(config_.controller.get());
  // The form value becomes the new controller's text.
  const QString text = config_.controller->text();
  if (field_->text() != text) {
    syncing_ = true;
    field_->setText(text);
    syncing_ = false;
  }
  // Set directly, not through didChange(), so swapping controllers does not itself count as
  // interaction.
  value_ = text;
  if (autovalidates()) validate();
}

}  // namespace orvia
