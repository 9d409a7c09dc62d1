/*
 * Edits a list of texts or of key/value pairs on one page, where rows are added, changed, dragged,
 * selected, deleted or rewritten as text. EditView keeps the working copy in entries_: the handle
 * methods ask the user, the apply methods change entries_ and call rebuild, which derives the
 * buttons, the rows and the empty state from the current data. The selection lives in the
 * container under the page's own key, and a change there also leads to rebuild. The caller gets
 * the result when handleSave passes the entries to onSaved; leaving with changes is stopped by
 * guard_, which asks first. The dialogs run as coroutines, so they test after the wait that the
 * page still exists.
 */
#include "pages/edit_views.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

#include "base/completion.h"
#include "base/ids.h"
#include "components/app_glyphs.h"
#include "components/form_kit.h"
#include "components/list_editor_page.h"
#include "components/list_item.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "l10n/app_localizations.h"
#include "manager/dialogs.h"
#include "models/input_parsing.h"
#include "orvia_ui/frame/pop_scope.h"
#include "orvia_ui/frame/scaffold.h"
#include "orvia_ui/icons/glyphs.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/list_view.h"
#include "orvia_ui/lists/reorderable_list_view.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/shapes/app_shape.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/surfaces/card.h"
#include "orvia_ui/surfaces/surface_level.h"
#include "orvia_ui/textinput/text_fields.h"
#include "orvia_ui/widgets/null_status.h"
#include "pages/quick_edit.h"
#include "state/providers/runtime_providers.h"

namespace veldra {

// Colours, fonts and line heights resolved once per rebuild and shared by the rows through a
// pointer, so that painting a row needs no theme lookup.
struct SelectableRowLook {
  QColor card, cardPressed, onSurface, divider, checkInk, accent, onAccent, error, subtitle, focusRing;
  QFont titleFont, subtitleFont;
  double titleLine = 22, subtitleLine = 20;
  double devicePixelRatio = 2;
  static SelectableRowLook of(const orvia::ThemeContext& context) {
    const orvia::ThemeData& theme = *orvia::Theme::of(context);
    const auto& s = theme.colorScheme();
    SelectableRowLook look;
    look.card = orvia::colorOf(orvia::SurfaceLevel::card, s).toQColor();
    look.cardPressed = orvia::colorOf(orvia::SurfaceLevel::block, s).toQColor();
    look.onSurface = s.onSurface.toQColor();
    look.divider = s.outlineVariant.toQColor();
    look.checkInk = s.onSurfaceVariant.toQColor();
    look.accent = s.primary.toQColor();
    look.onAccent = s.onPrimary.toQColor();
    look.error = s.error.toQColor();
    look.subtitle = s.onSurfaceVariant.toQColor();
    look.focusRing = orvia::focusRingSide(s).color.toQColor();
    // The font and the line height are taken from the same laid-out style, so the row height
    // computed in layout fits the text that paint draws.
    const auto title = orvia::laidOutTextStyle(context, orvia::themeTextStyle(theme, orvia::AppTextStyle::body));
    const auto subtitle = orvia::laidOutTextStyle(context, orvia::themeTextStyle(theme, orvia::AppTextStyle::subheadline));
    look.titleFont = title.toFont();
    look.subtitleFont = subtitle.toFont();
    look.titleLine = title.lineHeight();
    look.subtitleLine = subtitle.lineHeight();
    return look;
  }
};

namespace {

// A painted row with a title, an optional subtitle and the selection check box at its end.
class SelectableTextRow : public orvia::ListItem {
 public:
  // The look is not owned and must outlive the row. EditView overwrites the object in place, so
  // existing rows see a new look without being given a new pointer.
  explicit SelectableTextRow(const SelectableRowLook* look) : look_(look) {}
  // A recycled row still carries the data of another entry, so this overwrites the whole content,
  // the missing subtitle and position included.
  void set(QString title, std::optional<QString> subtitle, bool subtitleIsError, bool selected,
           std::optional<orvia::ItemPosition> position) {
    title_ = std::move(title);
    subtitle_ = std::move(subtitle);
    subtitleIsError_ = subtitleIsError;
    selected_ = selected;
    position_ = position;
    markNeedsPaint();
  }
  // The minimum of 56 wins for a single line: with the default line heights, 22 + 20 gives 42 and
  // becomes 56, while a subtitle gives 22 + 20 + 20 = 62.
  double layout(double) override {
    return std::max(56.0, look_->titleLine + (subtitle_ ? look_->subtitleLine : 0) + 20);
  }
  // Paint and EditView::handleRowTap both use this square, so the drawn box and the area that
  // reacts to a press stay together. For a row of 400 by 56 it spans 344 to 392 across and 4 to 52
  // down.
  static QRectF checkRect(QSizeF size) { return QRectF(size.width() - 8 - 48, (size.height() - 48) / 2, 48, 48); }
  void paint(QPainter& p, const QRectF& rect) const override {
    const SelectableRowLook& look = *look_;
    p.save();
    p.translate(rect.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, rect.width(), rect.height());
    // A dragged row floats apart from its neighbours, so it is rounded at both ends whatever its
    // place in the list.
    const orvia::ListItemRadius corners =
        orvia::listItemRadiusOf(dragged() ? std::optional(orvia::ItemPosition::startAndEnd) : position_);
    p.fillPath(orvia::roundedItemPath(box, corners), selected_ ? look.cardPressed : look.card);
    if (keyboardFocused()) orvia::paintRowFocusRing(p, box, corners, look.focusRing);
    // The 48 wide press area shrinks by 14 on each side to the 20 wide box that is drawn.
    const QRectF check = checkRect(box.size()).adjusted(14, 14, -14, -14);
    if (selected_) {
      p.fillPath(orvia::AppShape::all(6).toPath(check), look.accent);
      QPen pen(look.onAccent, 2);
      pen.setCapStyle(Qt::RoundCap);
      p.setPen(pen);
      p.drawPolyline(QPolygonF({check.topLeft() + QPointF(5, 10), check.topLeft() + QPointF(8.5, 13.5), check.topLeft() + QPointF(15, 6.5)}));
    } else {
      p.setPen(QPen(look.checkInk, 2));
      p.setBrush(Qt::NoBrush);
      // Half of a stroke 2 wide falls outside its path, so the path moves in by 1 and the outline
      // covers the same 20 wide square as the filled box.
      p.drawPath(orvia::AppShape::all(6).toPath(check.adjusted(1, 1, -1, -1)));
    }
    // The text starts at 16 and ends 8 before the check square: at a row width of 400 the square
    // begins at 344, which leaves 320 for the text. Longer text is elided to this width.
    const double width = checkRect(box.size()).left() - 16 - 8;
    const double total = look.titleLine + (subtitle_ ? look.subtitleLine : 0);
    // The text lines are centred as one block: in a row 62 high with both lines, 42 in total, the
    // title starts at 10 and the subtitle at 32.
    double y = (box.height() - total) / 2;
    p.setFont(look.titleFont);
    p.setPen(look.onSurface);
    p.drawText(QRectF(16, y, width, look.titleLine), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(look.titleFont).elidedText(title_, Qt::ElideRight, width));
    if (subtitle_) {
      y += look.titleLine;
      p.setFont(look.subtitleFont);
      p.setPen(subtitleIsError_ ? look.error : look.subtitle);
      p.drawText(QRectF(16, y, width, look.subtitleLine), Qt::AlignVCenter | Qt::AlignLeft,
                 QFontMetricsF(look.subtitleFont).elidedText(*subtitle_, Qt::ElideRight, width));
    }
    if (orvia::separatorShown(orvia::itemDrawsSeparator(position_, dragged()), keyboardFocused(), false)) {
      // Without antialiasing the thin line stays sharp instead of being blended over two pixel
      // rows. The restore below brings the hint back.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.fillRect(orvia::separatorRect(box.size(), 16, look.devicePixelRatio, 0, false), look.divider);
    }
    p.restore();
  }

 private:
  const SelectableRowLook* look_;
  QString title_;
  std::optional<QString> subtitle_;
  bool subtitleIsError_ = false;
  bool selected_ = false;
  std::optional<orvia::ItemPosition> position_;
};

}  // namespace

// ---- Pure parts ----

std::optional<QString> listEntryIssue(const QString& text, const QStringList& entries, const std::optional<QString>& editing,
                                      std::optional<int> itemMaxLength, const ItemValidator& validator, const QString& label,
                                      const AppLocalizations& l10n) {
  // The dialog's own rule, after the field's: an empty field has no value.
  const ParsedInput<QString> parsed = parseListInput(text, {}, itemMaxLength);
  // The tests go from the form of the text to its meaning and the first failure gives the message.
  // The order matters: front() below needs the test for an empty result, and the validator gets a
  // single, parsed value that is not a duplicate.
  if (!parsed.issues.empty()) return l10n.maxLengthTip(label, itemMaxLength.value_or(0));
  if (parsed.values.empty()) return l10n.emptyTip(label);
  if (parsed.values.size() > 1) return l10n.singleValueTip(label);
  const QString value = parsed.values.front();
  // While editing, the entry's own text is allowed, or confirming without a change would fail.
  // With entries a and b and a being edited, "a" passes and "b" is reported as existing.
  if ((!editing || value != *editing) && entries.contains(value)) return l10n.existsTip(label);
  if (validator) return validator(value);
  return std::nullopt;
}

// Parses in the same way as listEntryIssue, so the stored value is the one that was checked, not
// the raw text. Without a value the result is an empty string.
QString listEntryValue(const QString& text, std::optional<int> itemMaxLength) {
  const ParsedInput<QString> parsed = parseListInput(text, {}, itemMaxLength);
  return parsed.values.empty() ? QString() : parsed.values.front();
}

// Returns the first problem, with the key before the value, so the form has a single row to mark.
// While "Host" is edited with case ignored, "HOST" passes, but "PORT" clashes with an existing
// "port".
std::optional<MapEntryIssue> mapEntryIssue(const QString& key, const QString& value, const QSet<QString>& existingKeys,
                                           const std::optional<QString>& editingKey, bool ignoreKeyCase,
                                           const AppLocalizations& l10n) {
  // MapEntryForm::submit trims the key too, so the comparison is made on the text that will be
  // stored.
  const QString k = key.trimmed();
  if (k.isEmpty()) return MapEntryIssue{MapEntryField::key, l10n.emptyTip(l10n.key())};
  for (const auto& existing : existingKeys) {
    // The edited entry is recognised by its exact key, also when case is ignored, since this is
    // the stored key and not typed text.
    if (editingKey && existing == *editingKey) continue;
    const bool same = ignoreKeyCase ? existing.toLower() == k.toLower() : existing == k;
    if (same) return MapEntryIssue{MapEntryField::key, l10n.existsTip(l10n.key())};
  }
  if (value.trimmed().isEmpty()) return MapEntryIssue{MapEntryField::value, l10n.emptyTip(l10n.value())};
  return std::nullopt;
}

void EditEntries::append(EditEntry entry) { entries_.push_back(std::move(entry)); }

// The new entry takes the place of the old one and may have another key. It is copied, not moved,
// because the loop goes on and several entries may share the key.
void EditEntries::replace(const QString& key, EditEntry entry) {
  for (auto& e : entries_) {
    if (e.key == key) e = entry;
  }
}

// Selection works by key, so entries that share a key are removed together.
void EditEntries::removeKeys(const QSet<QString>& keys) {
  std::erase_if(entries_, [&](const EditEntry& e) { return keys.contains(e.key); });
}

// The target index counts after the entry is taken out: in a b c d, moving 0 to 2 gives b c a d. A
// target past the end is clamped to the end, and a source out of range changes nothing.
void EditEntries::reorder(std::size_t from, std::size_t to) {
  if (from >= entries_.size()) return;
  EditEntry moved = entries_[from];
  entries_.erase(entries_.begin() + std::ptrdiff_t(from));
  entries_.insert(entries_.begin() + std::ptrdiff_t(std::min(to, entries_.size())), std::move(moved));
}

QStringList EditEntries::keys() const {
  QStringList out;
  for (const auto& e : entries_) out << e.key;
  return out;
}

// ---- The key/value form ----

MapEntryForm::MapEntryForm(std::optional<QPair<QString, QString>> entry, QSet<QString> existingKeys, int keyMaxLength,
                           int valueMaxLength, bool ignoreKeyCase, std::function<void(QPair<QString, QString>)> onSaved,
                           QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), existing_(std::move(existingKeys)), ignoreKeyCase_(ignoreKeyCase),
      onSaved_(std::move(onSaved)) {
  const AppLocalizations t;
  // Without an entry the form adds a new pair and starts empty; with one it edits, and the title
  // below follows the same test.
  key_ = entry_ ? entry_->first : QString();
  value_ = entry_ ? entry_->second : QString();
  QPointer<MapEntryForm> self = this;
  // Typing checks the input again only after a submit has failed, so a fresh form shows no errors
  // while it is being filled in. The callbacks reach the rows through self because the rows are
  // created further down, before a user can trigger them.
  auto* keyField = formRowTextField(FormFieldConfig{.text = key_, .hint = t.required(), .maxLength = keyMaxLength,
                                                    .autofocus = true, .autocorrect = false,
                                                    .onChanged = [self](const QString& v) { if (self) { self->key_ = v; if (self->submitted_) self->refresh(); } },
                                                    // The key's submit key goes on to the value.
                                                    .onSubmitted = [self](const QString&) {
                                                      if (self && self->valueRow_->trailingControl())
                                                        self->valueRow_->trailingControl()->setFocus(Qt::TabFocusReason);
                                                    }});
  auto* valueField = formRowTextField(FormFieldConfig{.text = value_, .hint = t.required(), .maxLength = valueMaxLength,
                                                      .autocorrect = false,
                                                      .onChanged = [self](const QString& v) { if (self) { self->value_ = v; if (self->submitted_) self->refresh(); } },
                                                      .onSubmitted = [self](const QString&) { if (self) self->submit(); }});
  keyField->setObjectName(QStringLiteral("mapKeyField"));
  valueField->setObjectName(QStringLiteral("mapValueField"));
  keyRow_ = new FormRow(FormRowConfig{.title = t.key(), .trailing = keyField});
  valueRow_ = new FormRow(FormRowConfig{.title = t.value(), .trailing = valueField});
  page_ = new FormPage(FormPageConfig{.title = entry_ ? t.edit() : t.add(),
                                      .onSave = [self] { if (self) self->submit(); },
                                      .saveLabel = t.confirm(),
                                      .children = {orvia::generateSection({keyRow_, valueRow_})}},
                       this);
}

// The text goes into both the field and key_, so that the stored value does not depend on the
// field reporting a change made by code.
void MapEntryForm::setKey(const QString& text) {
  if (auto* f = dynamic_cast<orvia::TextField*>(keyRow_->trailingControl())) f->setText(text);
  key_ = text;
  if (submitted_) refresh();
}

void MapEntryForm::setValue(const QString& text) {
  if (auto* f = dynamic_cast<orvia::TextField*>(valueRow_->trailingControl())) f->setText(text);
  value_ = text;
  if (submitted_) refresh();
}

// Before the first failed submit there is no issue, so this clears the message and both marks.
// Afterwards it shows the first remaining problem, and the marks disappear as soon as the input is
// right.
void MapEntryForm::refresh() {
  const auto issue = submitted_ ? mapEntryIssue(key_, value_, existing_, entry_ ? std::optional(entry_->first) : std::nullopt,
                                                ignoreKeyCase_, AppLocalizations())
                                : std::nullopt;
  page_->setErrorMessage(issue ? std::optional<QString>(issue->message) : std::nullopt);
  keyRow_->setInvalid(issue && issue->field == MapEntryField::key);
  valueRow_->setInvalid(issue && issue->field == MapEntryField::value);
}

void MapEntryForm::submit() {
  // The original key goes along as the edited one, so that keeping it is not taken for a
  // duplicate.
  if (mapEntryIssue(key_, value_, existing_, entry_ ? std::optional(entry_->first) : std::nullopt, ignoreKeyCase_,
                    AppLocalizations())) {
    submitted_ = true;
    refresh();
    return;
  }
  // The callback runs before the pop, so showMapEntryForm finds its result filled in once the
  // sheet has closed.
  if (onSaved_) onSaved_({key_.trimmed(), value_.trimmed()});
  if (auto* nav = orvia::Navigator::of(this)) (void)nav->maybePop();
}

void MapEntryForm::resizeEvent(QResizeEvent*) { page_->setGeometry(rect()); }

QCoro::Task<std::optional<QString>> showListEntryDialog(QWidget* context, QStringList entries, std::optional<QString> entry,
                                                        std::optional<int> itemMaxLength, ItemValidator itemValidator,
                                                        std::optional<QString> valueLabel) {
  const AppLocalizations t;
  const QString label = valueLabel.value_or(t.value());
  orvia::InputDialogConfig config;
  config.title = entry ? t.edit() : t.add();
  config.value = entry.value_or(QString());
  config.labelText = label;
  config.maxLength = itemMaxLength;
  config.keyboardType = Qt::ImhNone;
  // The closure keeps copies of the entries and the rule, because the dialog calls it while this
  // coroutine waits. The entries are those at the time of opening.
  config.validator = [entries, entry, itemMaxLength, itemValidator, label](const QString& text) {
    return listEntryIssue(text, entries, entry, itemMaxLength, itemValidator, label, AppLocalizations());
  };
  const QVariant result = co_await manager::dialogs().showCommonDialog(
      [config](QWidget* parent) -> QWidget* {
        // The callback needs a pointer to the dialog, which does not exist until its constructor
        // returns. The shared box is captured empty and filled right after; the QPointer in it
        // turns null if the dialog is destroyed.
        auto box = std::make_shared<QPointer<QWidget>>();
        auto* input = new orvia::InputDialog(config, [box](std::optional<QString> text) {
          manager::closeDialogOf(*box, text ? QVariant(*text) : QVariant());
        }, parent);
        *box = input;
        return input;
      },
      context);
  // An invalid variant means that the dialog was left without a text, which differs from a valid
  // but empty one.
  if (!result.isValid()) co_return std::nullopt;
  co_return listEntryValue(result.toString(), itemMaxLength);
}

QCoro::Task<std::optional<QPair<QString, QString>>> showMapEntryForm(QWidget* context, std::optional<QPair<QString, QString>> entry,
                                                                     QSet<QString> existingKeys, int keyMaxLength,
                                                                     int valueMaxLength, bool ignoreKeyCase) {
  // Shared between the form's callback and this coroutine. If the sheet closes without saving, the
  // value is still unset and the caller gets none.
  auto result = std::make_shared<std::optional<QPair<QString, QString>>>();
  co_await orvia::showFormSheet(
      [=](QWidget* parent) -> QWidget* {
        return new MapEntryForm(entry, existingKeys, keyMaxLength, valueMaxLength, ignoreKeyCase,
                                [result](QPair<QString, QString> saved) { *result = saved; }, parent);
      },
      context);
  co_return *result;
}

// ---- The editor page ----

EditView::EditView(state::Container& container, EditViewConfig config, QWidget* parent)
    : QWidget(parent), container_(container), config_(std::move(config)), entries_(config_.initial), pageKey_(uniqueId()) {
  setObjectName(config_.isMap ? QStringLiteral("mapEditView") : QStringLiteral("listEditView"));
  look_ = std::make_unique<SelectableRowLook>();
  orvia::OrviaReorderableListView::Options options;
  options.padding = QMarginsF(16, 8, 16, 16);
  options.sorting = true;
  options.footer = config_.footer;
  list_ = new orvia::OrviaReorderableListView(options);
  // onTap reports just the row index, so the filter records where the press landed and
  // handleRowTap can tell the check box from the text.
  list_->view().installEventFilter(this);
  QPointer<EditView> self = this;
  list_->view().onTap = [self](std::size_t index) {
    // Without a recorded press the point is (-1, -1), which handleRowTap treats as outside the
    // check box.
    if (self) self->handleRowTap(index, self->pressAt_.value_or(QPointF(-1, -1)));
  };
  auto* empty = new orvia::NullStatus(illustrationOf(NullStatusIllustration::data));
  empty->setTitle(AppLocalizations().noData());
  empty->setDescription(config_.footer);
  switcher_ = new orvia::NullStatusSwitcher(orvia::NullStatusSwitcher::State{}, false,
                                            orvia::NullStatusSwitcher::Views{.emptyState = empty, .content = list_});
  scaffold_ = new Scaffold(ScaffoldConfig{.body = switcher_, .title = config_.title}, this);
  // The selection is stored under a key this page created for itself, so it is apart from the
  // selections of other pages that use the same provider.
  selectionSub_ = container_.listen(state::itemsProvider(pageKey_), [self](const auto&, const auto&) {
    if (self) self->rebuild();
  });
  // With no changes the pop may go ahead at once. Otherwise it is refused and handleBack asks;
  // that method pops the page itself later, when entries_ no longer counts as changed.
  guard_ = std::make_unique<orvia::PopGuard>(this, [self]() -> orvia::RouteFuture<bool> {
    if (!self || !self->entries_.changed()) return orvia::RouteFuture<bool>::ready(true);
    self->handleBack();
    return orvia::RouteFuture<bool>::ready(false);
  });
  rebuild();
}

// The lifetime ends first, so a dialog coroutine that resumes later sees a dead page and stops.
// The back layer and the guard are then released while the widget they were created for is still
// whole.
EditView::~EditView() {
  lifetime_.end();
  backLayer_.reset();
  guard_.reset();
}

// Stored keys without a matching entry are left out. If a and b are selected and b is renamed to
// c, the result is a alone, so a delete that follows cannot count or touch a key that is gone.
QSet<QString> EditView::selection() const {
  const QSet<QString> raw = container_.read(state::itemsProvider(pageKey_));
  QSet<QString> live;
  for (const auto& e : entries_.entries()) {
    if (raw.contains(e.key)) live.insert(e.key);
  }
  return live;
}

void EditView::setSelection(QSet<QString> keys) { container_.notifier(state::itemsProvider(pageKey_)).setState(std::move(keys)); }

// It starts from the filtered selection, so writing the result back also drops stale keys from the
// container.
void EditView::handleSelected(const QString& key) {
  QSet<QString> next = selection();
  if (next.contains(key)) next.remove(key);
  else next.insert(key);
  setSelection(std::move(next));
}

// Works as a toggle: with entries a and b, a selection of a becomes both, and a selection of both
// becomes none.
void EditView::handleSelectAll() {
  const QStringList keys = entries_.keys();
  const QSet<QString> all(keys.begin(), keys.end());
  setSelection(selection().contains(all) && !all.isEmpty() ? QSet<QString>{} : all);
}

void EditView::applyAdded(EditEntry entry) {
  entry.serial = serial_++;
  entries_.append(std::move(entry));
  rebuild();
}

// The entry gets the next serial, as an added one does, but keeps its place in the list. If the
// key changed, the row drops out of the selection, which still holds the old key.
void EditView::applyEdited(const QString& key, EditEntry entry) {
  entry.serial = serial_++;
  entries_.replace(key, std::move(entry));
  rebuild();
}

void EditView::handleAdd() {
  // The page and the watch are parameters, so they are copied into the coroutine frame and outlive
  // the lambda. Up to the first wait the task runs inside this call, where the page surely exists;
  // after the wait it may be gone, so both are tested before use.
  auto task = [](QPointer<EditView> self, LifeWatch alive) -> QCoro::Task<void> {
    if (!self->config_.isMap) {
      const auto value = co_await showListEntryDialog(self, self->entries_.keys(), std::nullopt, self->config_.itemMaxLength,
                                                      self->config_.itemValidator);
      if (!alive || !self || !value) co_return;
      self->applyAdded(EditEntry{*value});
    } else {
      const QStringList keys = self->entries_.keys();
      const auto pair = co_await showMapEntryForm(self, std::nullopt, QSet<QString>(keys.begin(), keys.end()),
                                                  self->config_.keyMaxLength, self->config_.valueMaxLength);
      if (!alive || !self || !pair) co_return;
      self->applyAdded(EditEntry{pair->first, pair->second});
    }
  };
  (void)Completion<>::from(task(this, lifetime_.watch()));
}

void EditView::handleEdit(const QString& key) {
  auto task = [](QPointer<EditView> self, LifeWatch alive, QString key) -> QCoro::Task<void> {
    if (!self->config_.isMap) {
      const auto value = co_await showListEntryDialog(self, self->entries_.keys(), key, self->config_.itemMaxLength,
                                                      self->config_.itemValidator);
      if (!alive || !self || !value) co_return;
      self->applyEdited(key, EditEntry{*value});
    } else {
      QString current;
      // The dialog needs the present value, which is looked up by key. If several entries share
      // the key, the last one's value is shown.
      for (const auto& e : self->entries_.entries()) {
        if (e.key == key) current = e.value;
      }
      const QStringList keys = self->entries_.keys();
      // The set of existing keys contains the edited key as well; mapEntryIssue skips it because
      // it is passed as the entry being edited.
      const auto pair = co_await showMapEntryForm(self, QPair<QString, QString>(key, current),
                                                  QSet<QString>(keys.begin(), keys.end()), self->config_.keyMaxLength,
                                                  self->config_.valueMaxLength);
      if (!alive || !self || !pair) co_return;
      self->applyEdited(key, EditEntry{pair->first, pair->second});
    }
  };
  (void)Completion<>::from(task(this, lifetime_.watch(), key));
}

void EditView::deleteSelected() {
  // The entries go first, because the selection that names them is cleared on the next line.
  // Clearing matters too: a key left in the container would make an entry added later under the
  // same name appear selected.
  entries_.removeKeys(selection());
  setSelection({});
  rebuild();
}

void EditView::handleDelete() {
  auto task = [](QPointer<EditView> self, LifeWatch alive) -> QCoro::Task<void> {
    const AppLocalizations t;
    const auto answer = co_await manager::dialogs().showMessage(
        t.deleteMultipTip(self->config_.title), manager::MessageOptions{.confirmText = t.delete_(), .destructive = true});
    // Both a refusal and a dialog closed without an answer leave the entries as they are.
    if (!alive || !self || answer != std::optional<bool>(true)) co_return;
    self->deleteSelected();
  };
  (void)Completion<>::from(task(this, lifetime_.watch()));
}

// The list's builder works on a copy of the entries, so the new order does not reach the rows
// until rebuild hands over a fresh copy.
void EditView::handleReorder(std::size_t from, std::size_t to) {
  entries_.reorder(from, to);
  rebuild();
}

void EditView::applyReset() {
  entries_.reset();
  rebuild();
}

void EditView::handleReset() {
  auto task = [](QPointer<EditView> self, LifeWatch alive) -> QCoro::Task<void> {
    const AppLocalizations t;
    const auto answer = co_await manager::dialogs().showMessage(
        t.resetPageChangesTip(), manager::MessageOptions{.confirmText = t.reset(), .destructive = true});
    if (!alive || !self || answer != std::optional<bool>(true)) co_return;
    self->applyReset();
  };
  (void)Completion<>::from(task(this, lifetime_.watch()));
}

void EditView::handleSave() {
  // A copy, not a reference, since entries_ is replaced two lines below and the callback still
  // needs the content.
  const auto entries = entries_.entries();
  auto done = config_.onSaved;
  entries_ = EditEntries(entries);  // clean: the pop below is not guarded
  if (done) done(entries);
  if (auto* nav = orvia::Navigator::of(this)) (void)nav->maybePop();
}

// There are three outcomes: no answer keeps the page open with its changes, yes saves through
// handleSave, and no puts the initial entries back. Both of the last two leave entries_ unchanged
// in the guard's eyes, so the pop that follows is let through.
void EditView::handleBack() {
  auto task = [](QPointer<EditView> self, LifeWatch alive) -> QCoro::Task<void> {
    const auto answer = co_await manager::dialogs().showSaveChanges();
    if (!alive || !self || !answer) co_return;
    if (*answer) {
      self->handleSave();
      co_return;
    }
    self->entries_ = EditEntries(self->entries_.initial());  // discard
    if (auto* nav = orvia::Navigator::of(self)) (void)nav->maybePop();
  };
  (void)Completion<>::from(task(this, lifetime_.watch()));
}

// Takes over the edited text while keeping what did not change: a pair with the same key and value
// reuses its old entry with its serial, and the rest become new entries. The order of the pairs
// becomes the order of the list.
void EditView::applyQuickEdit(const std::vector<std::pair<QString, QString>>& pairs) {
  std::vector<EditEntry> current = entries_.entries();
  std::vector<EditEntry> next;
  for (const auto& [key, value] : pairs) {
    // List entries have an empty value, so the value is blanked for them and the comparison below
    // rests on the key alone.
    const QString v = config_.isMap ? value : QString();
    auto same = std::find_if(current.begin(), current.end(), [&](const EditEntry& e) { return e.key == key && e.value == v; });
    if (same != current.end()) {
      next.push_back(*same);
      // A matched entry is used up, so duplicates pair off one by one. From a a b, the pairs a b c
      // keep the first a and b, create c and drop the second a.
      current.erase(same);
    } else {
      next.push_back(EditEntry{key, v, serial_++});
    }
  }
  entries_.setAll(std::move(next));
  // The text may have removed or renamed selected rows, so the selection starts afresh.
  setSelection({});
  rebuild();
}

void EditView::handleQuickEdit() {
  QPointer<EditView> self = this;
  // The quick editor calls back at a later time, when the page may be gone, so both callbacks test
  // the watch and the pointer first.
  const LifeWatch alive = lifetime_.watch();
  if (!config_.isMap) {
    (void)showListQuickEdit(container_, this, entries_.keys(),
                            [self, alive](QStringList items) {
                              if (!alive || !self) return;
                              std::vector<std::pair<QString, QString>> pairs;
                              // List items travel as pairs with an empty value, which lets both
                              // modes share applyQuickEdit.
                              for (const auto& item : items) pairs.emplace_back(item, QString());
                              self->applyQuickEdit(pairs);
                            },
                            config_.title, config_.itemMaxLength, config_.itemValidator);
    return;
  }
  std::vector<std::pair<QString, QString>> pairs;
  for (const auto& e : entries_.entries()) pairs.emplace_back(e.key, e.value);
  (void)showMapQuickEdit(container_, this, std::move(pairs), config_.keyMaxLength,
                         [self, alive](std::vector<std::pair<QString, QString>> entries) {
                           if (alive && self) self->applyQuickEdit(entries);
                         },
                         config_.title, config_.valueMaxLength);
}

// Decides what a tap means: on the check box it toggles the row, elsewhere it opens the editor, or
// toggles as well while a selection exists. An index beyond the current entries is ignored.
void EditView::handleRowTap(std::size_t index, QPointF point) {
  const auto& entries = entries_.entries();
  if (index >= entries.size()) return;
  const QString key = entries[index].key;
  const auto rect = list_->view().itemRect(index);
  // The point is in view coordinates and the check square in row coordinates, so the row's corner
  // is subtracted. For a row of 400 by 56 at (16, 120), a press at (380, 150) becomes (364, 30),
  // which lies inside the square of 344 to 392 by 4 to 52.
  if (rect && point.x() >= 0 && SelectableTextRow::checkRect(rect->size()).contains(point - rect->topLeft())) {
    handleSelected(key);
    return;
  }
  if (selecting()) handleSelected(key);
  else handleEdit(key);
}

// The press is noted and then passed on, so the list still handles taps and drags itself.
bool EditView::eventFilter(QObject* watched, QEvent* event) {
  if (list_ && watched == &list_->view() && event->type() == QEvent::MouseButtonPress) {
    pressAt_ = static_cast<QMouseEvent*>(event)->position();
  }
  return QWidget::eventFilter(watched, event);
}

// Derives what the page shows from entries_ and the selection, so a method that changes the
// entries has to call it afterwards.
void EditView::rebuild() {
  const AppLocalizations t;
  QPointer<EditView> self = this;
  const QSet<QString> selected = selection();
  // Starting from the present configuration keeps the body and the title. The buttons are cleared
  // because those of the previous state would otherwise remain.
  ScaffoldConfig c = scaffold_->config();
  c.actions.clear();
  c.selectionActions.clear();
  c.extraActions.clear();
  c.confirmAction = std::nullopt;
  if (!selected.isEmpty()) {
    c.selectionActions = {orvia::IconButtonData{.glyph = AppGlyphs::bin(), .onPressed = [self] { if (self) self->handleDelete(); }, .tooltip = t.delete_()},
                          orvia::IconButtonData{.glyph = orvia::Glyphs::check(), .onPressed = [self] { if (self) self->handleSelectAll(); }, .tooltip = t.selectAll()}};
    // While rows are selected, going back clears the selection instead of leaving the page. The
    // layer is created once per selection, so repeated rebuilds do not stack further ones.
    if (!backLayer_) backLayer_ = std::make_unique<orvia::BackLayerScope>(this, [self] { if (self) self->setSelection({}); });
  } else {
    // With the selection gone, back reaches guard_ again.
    backLayer_.reset();
    // Reset and save are offered only when there is something to undo or store.
    if (entries_.changed()) {
      c.actions.push_back(orvia::IconButtonData{.glyph = AppGlyphs::reset(), .onPressed = [self] { if (self) self->handleReset(); }, .tooltip = t.reset()});
      c.confirmAction = orvia::IconButtonData{.glyph = orvia::Glyphs::check(), .onPressed = [self] { if (self) self->handleSave(); }, .tooltip = t.save()};
    }
    c.extraActions = {ListEditorAddAction{[self] { if (self) self->handleAdd(); }, [self] { if (self) self->handleQuickEdit(); }, {}}.builder()};
  }
  scaffold_->setConfig(std::move(c));

  if (!theme_) {
    // A new theme or text scale gives the rows their look and height again.
    theme_ = std::make_unique<orvia::WidgetThemeContext>(this, [this] {
      // Queued, so the rebuild runs after the theme notification has finished. Qt drops the call
      // if the page is destroyed before then.
      QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
  }
  *look_ = SelectableRowLook::of(*theme_);
  // The closures below each capture this copy, so the row count, the builder and the key lookup
  // describe the same state until the next rebuild replaces them together.
  const auto entries = entries_.entries();
  const std::size_t count = entries.size();
  auto options = list_->options();
  options.itemCount = count;
  options.padding = QMarginsF(16, orvia::contentTopPaddingOf(list_), 16, orvia::bottomInsetWithPaddingOf(list_) + 16);
  // The pointer stays good across rebuilds: the object is allocated once in the constructor, and a
  // theme change overwrites its content.
  const SelectableRowLook* look = look_.get();
  const auto config = config_;
  options.itemBuilder = [look, entries, selected, count, config](std::size_t i, std::unique_ptr<orvia::ListItem> recycled) {
    // A row handed back by the list is reused and refilled by set; without one, a new row is made.
    std::unique_ptr<SelectableTextRow> row(dynamic_cast<SelectableTextRow*>(recycled.release()));
    if (!row) row = std::make_unique<SelectableTextRow>(look);
    const EditEntry& e = entries[i];
    std::optional<QString> subtitle;
    bool isError = false;
    // In a list the second line is the validator's complaint about the entry, shown as an error,
    // and a valid entry has none. In a map it is the text from subtitleOf or, without that
    // function, the value itself, and it does not count as an error.
    if (!config.isMap && config.itemValidator) {
      subtitle = config.itemValidator(e.key);
      isError = subtitle.has_value();
    } else if (config.isMap) {
      subtitle = config.subtitleOf ? config.subtitleOf(e) : std::optional<QString>(e.value);
    }
    row->set(e.key, subtitle, isError, selected.contains(e.key), orvia::itemPositionIn(int(i), int(count)));
    return std::unique_ptr<orvia::ListItem>(std::move(row));
  };
  // The key comes from the entry's text and not from its index, so a row keeps its identity when
  // it moves. The lookup below must hash in the same way, or it would not find the row again.
  options.keyOf = [entries](std::size_t i) { return orvia::ItemKey(qHash(entries[i].key)); };
  options.indexOfKey = [entries](orvia::ItemKey key) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (orvia::ItemKey(qHash(entries[i].key)) == key) return i;
    }
    return std::nullopt;
  };
  options.onReorderItem = [self](std::size_t from, std::size_t to) {
    if (self) self->handleReorder(from, to);
  };
  list_->setOptions(std::move(options));
  // With no entries the switcher shows the empty state in place of the list.
  switcher_->setState(false, entries.empty(), false);
}

void EditView::resizeEvent(QResizeEvent*) { scaffold_->setGeometry(rect()); }

// The rebuild in the constructor ran before the page was on screen, so the theme and the insets
// around the list are read again here.
void EditView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  rebuild();
}

// Adapts a plain list of texts to EditView: an item becomes the key of an entry with an empty
// value, and saving turns the keys back into a list in their current order. Duplicates in the
// initial items are kept.
EditView* ListEditView(state::Container& container, QString title, std::optional<QString> footer, QStringList initialItems,
                       std::optional<int> itemMaxLength, ItemValidator itemValidator,
                       std::function<void(const QStringList&)> onSaved, QWidget* parent) {
  std::vector<EditEntry> initial;
  for (const auto& item : initialItems) initial.push_back(EditEntry{item});
  return new EditView(container,
                      EditViewConfig{.title = std::move(title),
                                     .footer = std::move(footer),
                                     .initial = std::move(initial),
                                     .itemMaxLength = itemMaxLength,
                                     .itemValidator = std::move(itemValidator),
                                     .onSaved = [onSaved](const std::vector<EditEntry>& entries) {
                                       QStringList out;
                                       for (const auto& e : entries) out << e.key;
                                       if (onSaved) onSaved(out);
                                     }},
                      parent);
}

// Adapts ordered pairs to EditView. Pairs are held in a list and not in a map type, so their order
// survives editing; an initial list with a repeated key shows both rows until it is saved.
EditView* MapEditView(state::Container& container, QString title, std::optional<QString> footer,
                      QList<QPair<QString, QString>> initialMap, std::function<void(const QList<QPair<QString, QString>>&)> onSaved,
                      std::function<std::optional<QString>(const EditEntry&)> subtitleOf, QWidget* parent) {
  std::vector<EditEntry> initial;
  for (const auto& [k, v] : initialMap) initial.push_back(EditEntry{k, v});
  return new EditView(container,
                      EditViewConfig{.title = std::move(title),
                                     .footer = std::move(footer),
                                     .isMap = true,
                                     .initial = std::move(initial),
                                     .subtitleOf = std::move(subtitleOf),
                                     .onSaved = [onSaved](const std::vector<EditEntry>& entries) {
                                       // A later pair with the same key overwrites an earlier one, in place.
                                       QList<QPair<QString, QString>> out;
                                       // For example, a=1, b=2, a=3 is saved as a=3, b=2: the last
                                       // value wins, at the place where the key first appeared.
                                       for (const auto& e : entries) {
                                         bool replaced = false;
                                         for (auto& p : out) {
                                           if (p.first == e.key) {
                                             p.second = e.value;
                                             replaced = true;
                                           }
                                         }
                                         if (!replaced) out.push_back({e.key, e.value});
                                       }
                                       if (onSaved) onSaved(out);
                                     }},
                      parent);
}

}  // namespace veldra
