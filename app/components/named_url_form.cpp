/*
 * Collects one named URL, or a batch of them typed as text, and hands the entries to a callback as
 * a list. Field callbacks write into string members, and rebuild() makes the whole page from those
 * members, so typed text survives a switch between single and batch mode. Checks return a message
 * or nothing; a failed submit() sets submitted_, and from then on refresh() shows single-mode
 * messages while the user types. showNamedUrlsForm() puts the form in a sheet and returns the
 * entries once it closes.
 */
#include "components/named_url_form.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "base/text_utils.h"
#include "components/app_glyphs.h"
#include "components/form_kit.h"
#include "l10n/app_localizations.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/textinput/text_field.h"

namespace veldra {

namespace {
// Given to the name field as its limit; namedUrlIssue() has no length test of its own for the
// name.
constexpr int kNameMaxLength = 64;
}  // namespace

template <typename T>
std::optional<QString> BatchInput<T>::issuesOf(const AppLocalizations& l10n,
                                               const std::optional<ParsedInput<T>>& parsed) const {
  // No parse yet and a parse without issues both count as nothing to report, so callers can go on
  // to their next check.
  if (!parsed || parsed->issues.empty()) return std::nullopt;
  QStringList lines;
  // Lists the first three issues, one per line; with five bad lines the last two appear once
  // earlier ones are corrected. Without an issueText function the raw input stands in for the
  // reason.
  for (std::size_t i = 0; i < parsed->issues.size() && i < 3; ++i) {
    const InputIssue& issue = parsed->issues[i];
    lines << l10n.lineIssueTip(issue.line, issueText ? issueText(issue) : issue.raw);
  }
  return lines.join(QLatin1Char('\n'));
}

// Line issues come first and show at once, submitted or not. The "empty" message waits for a
// submit, so a freshly opened batch box does not greet the user with an error.
template <typename T>
std::optional<QString> BatchInput<T>::errorOf(const AppLocalizations& l10n, const std::optional<ParsedInput<T>>& parsed,
                                              bool submitted) const {
  if (auto issues = issuesOf(l10n, parsed)) return issues;
  if (submitted && (!parsed || parsed->values.empty())) return l10n.emptyTip(label);
  return std::nullopt;
}

// The member templates are defined in this source file, so other files can link only against types
// instantiated here. Using BatchInput with a further type needs another line like this one.
template struct BatchInput<QString>;

namespace {
// Shared by the messages, the batch label and the row title, so that they name the field alike.
QString urlLabelOf(const NamedUrlFormConfig& config, const AppLocalizations& l10n) {
  return config.urlLabel.value_or(l10n.url());
}
}  // namespace

// A custom validator replaces the built-in checks completely and receives the text untrimmed.
// Otherwise blank input is tested before the URL form, so "  " gets the "empty" message rather
// than the "not a URL" one.
std::optional<QString> namedUrlCheck(const NamedUrlFormConfig& config, const QString& text, const AppLocalizations& l10n) {
  if (config.urlValidator) return config.urlValidator(text);
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return l10n.emptyTip(urlLabelOf(config, l10n));
  if (!isUrl(trimmed)) return l10n.urlTip(urlLabelOf(config, l10n));
  return std::nullopt;
}

std::optional<QString> namedUrlBatchCheck(const NamedUrlFormConfig& config, const QString& text,
                                          const AppLocalizations& l10n) {
  // Batch lines are not bounded by the single field's maxLength, so the length is tested here, on
  // the untrimmed text. A line of exactly the maximum passes; one character more fails, before a
  // custom validator is asked.
  if (text.size() > kBatchUrlMaxLength) return l10n.maxLengthTip(urlLabelOf(config, l10n), kBatchUrlMaxLength);
  return namedUrlCheck(config, text, l10n);
}

// Reports one issue at a time, the label before the URL: when both are wrong, the URL's message
// appears after the label is corrected.
std::optional<NamedUrlIssue> namedUrlIssue(const NamedUrlFormConfig& config, const QString& label, const QString& url,
                                           const AppLocalizations& l10n) {
  if (config.labelValidator) {
    if (auto message = config.labelValidator(label)) return NamedUrlIssue{NamedUrlField::label, *message};
  }
  if (auto message = namedUrlCheck(config, url, l10n)) return NamedUrlIssue{NamedUrlField::url, *message};
  return std::nullopt;
}

BatchInput<QString> namedUrlBatchInput(const NamedUrlFormConfig& config, const AppLocalizations& l10n) {
  BatchInput<QString> input;
  input.label = urlLabelOf(config, l10n);
  input.hint = config.batchTip.value_or(l10n.batchUrlInputTip());
  // config and l10n are captured by value because the returned object, with its functions,
  // outlives the references passed in. The filter handed to the parser accepts an item when the
  // check has no message for it.
  input.parse = [config, l10n](const QString& text) {
    return parseUrlInput(text, config.existingUrls,
                         [&](const QString& item) { return !namedUrlBatchCheck(config, item, l10n).has_value(); });
  };
  // An issue carries the raw text, so the check is run again to obtain its message. The result is
  // an empty string if the check finds nothing wrong with that text.
  input.issueText = [config, l10n](const InputIssue& issue) {
    return namedUrlBatchCheck(config, issue.raw, l10n).value_or(QString());
  };
  return input;
}

NamedUrlForm::NamedUrlForm(NamedUrlFormConfig config, std::function<void(const std::vector<NamedUrl>&)> onSubmitted,
                           QWidget* parent)
    : QWidget(parent), config_(std::move(config)), onSubmitted_(std::move(onSubmitted)) {
  setObjectName(QStringLiteral("namedUrlForm"));
  // Must come before rebuild(), which fills the fields from these members.
  label_ = config_.initialLabel;
  url_ = config_.initialUrl;
  rebuild();
}

QString NamedUrlForm::urlLabel() const { return urlLabelOf(config_, AppLocalizations()); }

// The issue to display: nothing in batch mode, which has its own messages, and nothing until a
// submit has failed. submit() itself asks currentIssue(), which ignores both conditions.
std::optional<NamedUrlIssue> NamedUrlForm::issue() const {
  if (batch_ || !submitted_) return std::nullopt;
  return currentIssue();
}

std::optional<NamedUrlIssue> NamedUrlForm::currentIssue() const {
  const AppLocalizations t;
  if (auto found = namedUrlIssue(config_, label_, url_, t)) return found;
  // A key the core cannot read would only fail once the download arrives.
  if (config_.withAgeSecretKey && !ageKeyText_.trimmed().isEmpty() && !isAgeSecretKey(ageKeyText_))
    return NamedUrlIssue{NamedUrlField::ageSecretKey, t.ageSecretKeyInvalidTip()};
  return std::nullopt;
}

void NamedUrlForm::rebuild() {
  const AppLocalizations t;
  QPointer<NamedUrlForm> self = this;
  // Deletion is deferred because rebuild() can be running inside a press on the old page's own
  // mode button; deleting the page at once would destroy that button during its callback.
  if (page_) page_->deleteLater();
  // These widgets belong to the page being dropped. Clearing the pointers keeps refresh() and the
  // field callbacks off them, and those not set again below stay null, which marks the rows the
  // new page lacks.
  labelRow_ = urlRow_ = ageRow_ = nullptr;
  labelField_ = urlField_ = batchField_ = nullptr;
  batchSection_ = nullptr;
  ageKey_ = nullptr;

  std::vector<QWidget*> children;
  if (batch_) {
    const BatchInput<QString> input = namedUrlBatchInput(config_, t);
    batchSection_ = new BatchSection(BatchSectionConfig{.hint = input.hint,
                                                        .text = batchText_,
                                                        .onChanged =
                                                            [self](const QString& text) {
                                                              if (!self) return;
                                                              self->batchText_ = text;
                                                              // Parsed on each edit because submit() relies on
                                                              // parsed_ and does not parse. The refresh below is
                                                              // not tied to submitted_, since line issues show
                                                              // immediately.
                                                              self->parsed_ = namedUrlBatchInput(self->config_, AppLocalizations()).parse(text);
                                                              if (self->batchSection_) self->batchSection_->setParsed(self->parsed_);
                                                              self->refresh();
                                                            }});
    batchSection_->setObjectName(QStringLiteral("namedUrlBatchSection"));
    batchSection_->field()->setObjectName(QStringLiteral("namedUrlBatchField"));
    // toggleBatch() fills parsed_ before it rebuilds into batch mode, so the new section starts
    // with the result for its text.
    batchSection_->setParsed(parsed_);
    batchField_ = batchSection_->field();
    children.push_back(batchSection_);
  } else {
    labelField_ = formRowTextField(FormFieldConfig{.text = label_,
                                                   .hint = t.optional(),
                                                   .maxLength = kNameMaxLength,
                                                   .onChanged =
                                                       [self](const QString& text) {
                                                         if (!self) return;
                                                         self->label_ = text;
                                                         // Before a failed submit issue() returns nothing, so
                                                         // there would be no message to update.
                                                         if (self->submitted_) self->refresh();
                                                       },
                                                   .onSubmitted =
                                                       [self](const QString&) {
                                                         // Return walks through the form: from the name to
                                                         // the URL, from the URL to the age key if that row
                                                         // exists, and the last field submits.
                                                         if (self && self->urlField_) self->urlField_->setFocus();
                                                       }});
    labelField_->setObjectName(QStringLiteral("namedUrlLabelField"));
    labelRow_ = new FormRow(FormRowConfig{.title = t.name(), .trailing = labelField_});
    urlField_ = formRowTextField(FormFieldConfig{.text = url_,
                                                 .hint = t.required(),
                                                 .maxLength = kBatchUrlMaxLength,
                                                 .inputHints = Qt::ImhUrlCharactersOnly,
                                                 .autofocus = true,
                                                 .autocorrect = false,
                                                 .onChanged =
                                                     [self](const QString& text) {
                                                       if (!self) return;
                                                       self->url_ = text;
                                                       if (self->submitted_) self->refresh();
                                                     },
                                                 .onSubmitted =
                                                     [self](const QString&) {
                                                       if (!self) return;
                                                       if (self->ageKey_) self->ageKey_->field()->setFocus();
                                                       else self->submit();
                                                     }});
    urlField_->setObjectName(QStringLiteral("namedUrlUrlField"));
    urlRow_ = new FormRow(FormRowConfig{.title = urlLabel(), .trailing = urlField_});
    std::vector<QWidget*> rows{labelRow_, urlRow_};
    if (config_.withAgeSecretKey) {
      ageKey_ = new FormRowSecretTextField(FormFieldConfig{.text = ageKeyText_,
                                                           .hint = t.optional(),
                                                           .autocorrect = false,
                                                           .enableSuggestions = false,
                                                           .onChanged =
                                                               [self](const QString& text) {
                                                                 if (!self) return;
                                                                 self->ageKeyText_ = text;
                                                                 if (self->submitted_) self->refresh();
                                                               },
                                                           .onSubmitted =
                                                               [self](const QString&) {
                                                                 if (self) self->submit();
                                                               }});
      ageKey_->setObjectName(QStringLiteral("namedUrlAgeKeyField"));
      ageRow_ = new FormRow(FormRowConfig{.title = t.ageSecretKey(), .trailing = ageKey_});
      rows.push_back(ageRow_);
    }
    children.push_back(orvia::generateSection(rows));
  }

  FormPageConfig page{.title = batch_ ? t.batchImport() : config_.title,
                      .onSave =
                          [self] {
                            if (self) self->submit();
                          },
                      .saveLabel = t.submit(),
                      .children = children};
  if (config_.allowBatch) {
    // Glyph and tooltip describe the mode the button leads to: in batch mode it shows the pencil
    // and offers the single import.
    page.actions.push_back(orvia::IconButtonData{.glyph = batch_ ? AppGlyphs::pencil() : AppGlyphs::layers(),
                                                 .onPressed =
                                                     [self] {
                                                       if (self) self->toggleBatch();
                                                     },
                                                 .tooltip = batch_ ? t.singleImport() : t.batchImport()});
  }
  page_ = new FormPage(std::move(page), this);
  // The page is placed by hand, without a layout, so it is sized here and again in resizeEvent().
  // It must also be shown explicitly, because Qt keeps a child hidden when it is added to a parent
  // that is already visible.
  page_->setGeometry(rect());
  page_->show();
  // Comes last, as it writes the current error state into the page and rows just made.
  refresh();
}

void NamedUrlForm::refresh() {
  const AppLocalizations t;
  if (batch_) {
    // Batch mode has no single rows to mark, so the message alone is set.
    page_->setErrorMessage(namedUrlBatchInput(config_, t).errorOf(t, parsed_, submitted_));
    return;
  }
  const auto current = issue();
  page_->setErrorMessage(current ? std::optional<QString>(current->message) : std::nullopt);
  // All three rows are set each time, not just the faulty one, so a mark moves on when the issue
  // does: after the label is corrected its row is cleared and the URL row may be marked.
  if (labelRow_) labelRow_->setInvalid(current && current->field == NamedUrlField::label);
  if (urlRow_) urlRow_->setInvalid(current && current->field == NamedUrlField::url);
  if (ageRow_) ageRow_->setInvalid(current && current->field == NamedUrlField::ageSecretKey);
}

void NamedUrlForm::toggleBatch() {
  batch_ = !batch_;
  // The new mode starts without the messages of a submit that failed in the other one.
  submitted_ = false;
  if (batch_) {
    // The single URL seeds the batch box while that is empty; text typed there earlier is kept on
    // a later visit. Nothing is copied back when returning to single mode.
    if (batchText_.isEmpty()) batchText_ = url_.trimmed();
    // The stored text is parsed here since no edit has happened yet; without this, a seeded URL
    // could not be submitted until the user changed something.
    parsed_ = namedUrlBatchInput(config_, AppLocalizations()).parse(batchText_);
  }
  rebuild();
}

void NamedUrlForm::submit() {
  std::vector<NamedUrl> result;
  if (batch_) {
    // A batch goes out whole or not at all: a missing parse, an invalid one or one without values
    // stops here, even if some lines were good.
    if (!parsed_ || !parsed_->isValid() || parsed_->values.empty()) {
      submitted_ = true;
      refresh();
      return;
    }
    // NamedUrl is filled by position: age key, label, URL. Batch entries leave the first two
    // empty.
    for (const QString& url : parsed_->values) result.push_back(NamedUrl{QString(), QString(), url});
  } else {
    // Asks currentIssue() rather than issue(), which is silent until submitted_ is set and would
    // let a faulty first submit through.
    if (currentIssue()) {
      submitted_ = true;
      refresh();
      return;
    }
    // Surrounding spaces are removed here, not while typing, so the fields keep what the user
    // entered.
    result.push_back(NamedUrl{config_.withAgeSecretKey ? ageKeyText_.trimmed() : QString(), label_.trimmed(),
                              url_.trimmed()});
  }
  // The entries must be delivered before the pop: showNamedUrlsForm() reads its result once the
  // sheet has closed.
  if (onSubmitted_) onSubmitted_(result);
  // Without a navigator around the form, the callback still runs and the form stays where it is.
  if (auto* nav = orvia::Navigator::of(this)) (void)nav->maybePop();
}

QSize NamedUrlForm::sizeHint() const { return QSize(440, 420); }

void NamedUrlForm::resizeEvent(QResizeEvent*) {
  if (page_) page_->setGeometry(rect());
}

QCoro::Task<std::optional<std::vector<NamedUrl>>> showNamedUrlsForm(QWidget* context, QSet<QString> existingUrls,
                                                                     QString title, TextValidator urlValidator,
                                                                     std::optional<QString> batchTip,
                                                                     TextValidator labelValidator,
                                                                     std::optional<QString> urlLabel,
                                                                     bool withAgeSecretKey) {
  // Shared by this coroutine and the form's callback, so the storage lives as long as either needs
  // it. It stays empty unless the form submits, which lets the caller tell a dismissed sheet from
  // a list of entries.
  auto result = std::make_shared<std::optional<std::vector<NamedUrl>>>();
  NamedUrlFormConfig config{.title = std::move(title),
                            .urlLabel = std::move(urlLabel),
                            .batchTip = std::move(batchTip),
                            .labelValidator = std::move(labelValidator),
                            .urlValidator = std::move(urlValidator),
                            .allowBatch = true,
                            .existingUrls = std::move(existingUrls),
                            .withAgeSecretKey = withAgeSecretKey};
  // Suspends until the sheet is closed. The builder holds its own copy of the config, from which
  // the form is made.
  co_await orvia::showFormSheet(
      [config, result](QWidget* parent) -> QWidget* {
        return new NamedUrlForm(config, [result](const std::vector<NamedUrl>& entries) { *result = entries; }, parent);
      },
      context);
  co_return *result;
}

}  // namespace veldra
