/*
 * Checks five port texts as a set and, when none has an issue, writes them to the patch in one
 * update. Free functions check and convert plain values; PortForm collects the texts, shows the
 * issues and saves. Texts, issues, fields and rows share one index, the PortFieldId value. Edits
 * go through refresh(), saving through refresh() and updatePatch(), and both a save and a
 * confirmed reset end in close().
 */
#include "views/config/port_form.h"

#include "base/completion.h"
#include "components/form_kit.h"
#include "components/list_item.h"
#include "manager/dialogs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/textinput/text_field.h"
#include "state/providers/settings.h"
#include "views/config/patch_writes.h"

namespace veldra {

namespace {

// Must list the fields in enum order: the constructor pairs kFields[i] with initial[i], fields_[i]
// and rows_[i], while lookups elsewhere use the enum value as the index.
constexpr std::array<PortFieldId, kPortFieldCount> kFields{PortFieldId::mixed, PortFieldId::http, PortFieldId::socks,
                                                           PortFieldId::redir, PortFieldId::tproxy};

// A decimal integer (digits only, no sign), or none.
std::optional<qint64> parsePort(const QString& text) {
  const QString t = text.trimmed();
  // At most nine digits, so the largest value is 999999999 and toLongLong() below cannot overflow.
  // Leading zeros pass: "07890" reads as 7890 and conflicts with it.
  if (t.isEmpty() || t.size() > 9) return std::nullopt;
  for (QChar ch : t) {
    if (ch < u'0' || ch > u'9') return std::nullopt;
  }
  return t.toLongLong();
}

orvia::InputDecoration portDecoration(const std::optional<QString>& error) {
  orvia::InputDecoration d;
  d.hintText = AppLocalizations().required();
  d.hintMaxLines = 1;
  d.isCollapsed = true;
  d.contentPadding = QMarginsF(0, 0, 3, 0);
  d.border = orvia::InputBorder::noBorder();
  d.enabledBorder = orvia::InputBorder::noBorder();
  d.focusedBorder = orvia::InputBorder::noBorder();
  d.errorBorder = orvia::InputBorder::noBorder();
  d.focusedErrorBorder = orvia::InputBorder::noBorder();
  d.errorText = error;
  d.errorMaxLines = 2;
  return d;
}

}  // namespace

QString portFieldLabel(PortFieldId field, const AppLocalizations& l10n) {
  switch (field) {
    case PortFieldId::mixed: return l10n.mixedPort();
    case PortFieldId::http: return l10n.port();
    case PortFieldId::socks: return l10n.socksPort();
    case PortFieldId::redir: return l10n.redirPort();
    case PortFieldId::tproxy: return l10n.tproxyPort();
  }
  return {};
}

bool portFieldAllowsZero(PortFieldId field) { return field != PortFieldId::mixed; }

PortTexts portTextsOf(const PatchClashConfig& p) {
  return {QString::number(p.mixedPort), QString::number(p.port), QString::number(p.socksPort),
          QString::number(p.redirPort), QString::number(p.tproxyPort)};
}

// The order of the checks decides the message: blank, not a number, zero, range, then conflict.
// For http, "0" is accepted before the range test, "80" fails that test, and "7890" fails only if
// another field also reads 7890.
std::optional<QString> validatePort(PortFieldId field, const PortTexts& texts, const AppLocalizations& l10n) {
  const QString label = portFieldLabel(field, l10n);
  const QString& text = texts[std::size_t(field)];
  if (text.trimmed().isEmpty()) return l10n.emptyTip(label);
  const auto value = parsePort(text);
  if (!value) return l10n.numberTip(label);
  // Returning here also skips the conflict test, so several fields may be 0 at the same time.
  if (*value == 0 && portFieldAllowsZero(field)) return std::nullopt;
  if (*value < kMinPort || *value > kMaxPort) return l10n.portTip(label);
  for (PortFieldId other : kFields) {
    if (other == field) continue;
    // A field that does not parse gives an empty optional, which never equals a held value, so a
    // blank neighbour raises no conflict. Both fields of an equal pair report one.
    if (parsePort(texts[std::size_t(other)]) == value) return l10n.portConflictTip();
  }
  return std::nullopt;
}

PortIssues portFormIssues(const PortTexts& texts, const AppLocalizations& l10n) {
  PortIssues out;
  for (PortFieldId f : kFields) out[std::size_t(f)] = validatePort(f, texts, l10n);
  return out;
}

std::optional<QString> firstPortIssue(const PortIssues& issues) {
  for (const auto& issue : issues) {
    if (issue) return issue;
  }
  return std::nullopt;
}

PatchClashConfig withPorts(PatchClashConfig p, const PortTexts& texts) {
  // An unreadable text turns silently into 0 here, so the texts have to be checked first, as
  // handleUpdate() does.
  auto value = [&](PortFieldId f) { return parsePort(texts[std::size_t(f)]).value_or(0); };
  p.mixedPort = value(PortFieldId::mixed);
  p.port = value(PortFieldId::http);
  p.socksPort = value(PortFieldId::socks);
  p.redirPort = value(PortFieldId::redir);
  p.tproxyPort = value(PortFieldId::tproxy);
  return p;
}

PatchClashConfig withDefaultPorts(PatchClashConfig p) {
  p.mixedPort = 7890;
  p.port = 0;
  p.socksPort = 0;
  p.redirPort = 0;
  p.tproxyPort = 0;
  return p;
}

// ---- the form

PortForm::PortForm(state::Container& container, PortFormHooks hooks, QWidget* parent)
    : QWidget(parent), container_(container), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("portForm"));
  if (!hooks_.confirmReset) {
    hooks_.confirmReset = [](QWidget* context) -> QCoro::Task<std::optional<bool>> {
      const AppLocalizations t;
      co_return co_await manager::dialogs().showMessage(
          t.resetTip(), manager::MessageOptions{.confirmText = t.reset(), .context = context, .destructive = true});
    };
  }
  const AppLocalizations t;
  const PortTexts initial = portTextsOf(container_.read(state::patchClashConfigProvider));
  std::vector<QWidget*> rows;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    orvia::TextFieldConfig config{
        .decoration = portDecoration(std::nullopt),
        .lengthLimit = 5,
        .inputFormatters = {orvia::filteringFormatter([](QChar ch) { return ch >= u'0' && ch <= u'9'; })},
        .textAlign = Qt::AlignTrailing,
        .autocorrect = false,
        .enableSuggestions = false,
        .inputHints = Qt::ImhDigitsOnly,
        .onChanged = [this](const QString&) { refresh(); },
        .onSubmitted = [this](const QString&) { handleUpdate(); }};
    auto* field = new orvia::TextField(std::move(config));
    field->setObjectName(QStringLiteral("portField%1").arg(i));
    field->setText(initial[i]);
    fields_[i] = field;
    rows_[i] = new FormRow(FormRowConfig{.title = portFieldLabel(kFields[i], t), .trailing = field});
    rows.push_back(rows_[i]);
  }
  auto* reset = ListItem::plain(ListItemParts{.title = t.reset()}, [this] { handleReset(); });
  page_ = new FormPage(FormPageConfig{.title = t.port(),
                                      .onSave = [this] { handleUpdate(); },
                                      .children = {orvia::generateSection(rows), orvia::generateSection({reset})}},
                       this);
  // Comes last, because refresh() reads every field and writes to the rows and page_, all of which
  // must exist. A stored port that is invalid shows its error at once.
  refresh();
}

// Ends the watches before the members and the QWidget base go, so a reset still waiting for its
// answer does nothing afterwards.
PortForm::~PortForm() { lifetime_.end(); }

PortTexts PortForm::texts() const {
  PortTexts out;
  for (std::size_t i = 0; i < fields_.size(); ++i) out[i] = fields_[i]->text();
  return out;
}

void PortForm::refresh() {
  const AppLocalizations t;
  issues_ = portFormIssues(texts(), t);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    rows_[i]->setInvalid(issues_[i].has_value());
    if (fields_[i]->config().decoration->errorText != issues_[i]) fields_[i]->setDecoration(portDecoration(issues_[i]));
  }
  page_->setErrorMessage(firstPortIssue(issues_));
  page_->setSaveEnabled(!firstPortIssue(issues_));
}

bool PortForm::handleUpdate() {
  refresh();
  if (firstPortIssue(issues_)) return false;
  const PortTexts values = texts();
  // Only the ports are set on the patch handed in by the update, so other settings changed while
  // the form was open survive.
  updatePatch(container_, [&](PatchClashConfig& p) { p = withPorts(p, values); });
  close();
  return true;
}

void PortForm::handleReset() {
  // The lambda captures nothing and takes all it needs as parameters: those are kept in the
  // coroutine frame, while the captures of this local lambda would be gone once handleReset()
  // returns.
  auto run = [](QPointer<PortForm> self, LifeWatch alive, PortFormHooks hooks) -> QCoro::Task<void> {
    const std::optional<bool> answer = co_await hooks.confirmReset(self);
    // The form may have gone during the wait, hence both checks. An empty answer and false leave
    // the ports alone; only true resets.
    if (answer != std::optional<bool>(true) || !alive || !self) co_return;
    updatePatch(self->container_, [](PatchClashConfig& p) { p = withDefaultPorts(p); });
    self->close();
  };
  (void)Completion<>::from(run(this, lifetime_.watch(), hooks_));
}

void PortForm::close() {
  // Set even where no navigator is found, in which case nothing is popped.
  closed_ = true;
  if (auto* nav = orvia::Navigator::of(this)) (void)nav->maybePop();
}

QSize PortForm::sizeHint() const { return QSize(440, 520); }

void PortForm::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

QCoro::Task<void> showPortForm(state::Container& container, QWidget* context) {
  state::Container* c = &container;
  co_await orvia::showFormSheet([c](QWidget* parent) -> QWidget* { return new PortForm(*c, {}, parent); }, context);
}

}  // namespace veldra
