/*
 * Defines how one value inside a section model becomes an editable row. A field pairs a reader,
 * which picks the value out of the model, with a writer, which returns a model holding a new
 * value; its build method joins them to a ModelAccess and yields a row that follows the source.
 * User input travels back as a change function applied to the model through access.write, along
 * with a flag for empty input. Fields can also put their value back to a default and report what
 * is wrong with a value in a model. Row closures own copies of what they use, so a field need not
 * outlive the build call.
 */
#pragma once
// The rows of an override entry: a switch, one of several options, a number, a text and a
// list of texts, each reading its value from the section model and writing a changed model
// back, with the entry's remove button at its start.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lifetime/lifetime.h"
#include "components/list_item.h"
#include "components/settings_rows.h"
#include "l10n/app_localizations.h"
#include "state/container/provider.h"

namespace orvia {
class AnimatedEntries;
class ListFooter;
}  // namespace orvia

namespace veldra {

// One group of an override's entries: its heading, the entries that fold in and out by key,
// and the footer of the entries it holds.
class OverrideGroupBox : public QWidget {
 public:
  // The box starts with a heading and an empty entry list; rows and footer come through
  // setEntries.
  explicit OverrideGroupBox(const QString& heading, QWidget* parent = nullptr);
  // (key, row) pairs in order; a row given again for its key stays in place.
  void setEntries(std::vector<std::pair<QString, QWidget*>> rows, const std::optional<QString>& footer);
  orvia::AnimatedEntries* entries() const { return entries_; }

 private:
  orvia::AnimatedEntries* entries_;
  // Null while there is no footer text; setEntries deletes and recreates it.
  orvia::ListFooter* footer_ = nullptr;
  // The text footer_ was built from, kept so that setEntries can tell whether the footer must be
  // replaced.
  std::optional<QString> footerText_;
};
// The column of groups, keyed by heading, that fold in and out as a whole.
orvia::AnimatedEntries* newOverrideGroups();

// How a row reaches one section value: read it now, hear when it changed, write a change.
// `write` gets the new model and whether the written value was empty (an empty value of a
// profile override removes the entry).
template <typename M>
struct ModelAccess {
  std::function<M()> read;
  std::function<Subscription(std::function<void()>)> watch;
  // The change is a function and not a finished model, so it can be applied to the model as it
  // stands at write time. Edits made elsewhere since the row was drawn are then kept.
  std::function<void(std::function<M(M)> change, bool empty)> write;
};

using LabelOf = std::function<QString(const AppLocalizations&)>;
using RemoveButtonBuilder = std::function<QWidget*()>;

// Number rows: "<label> must be a number", or "<label> must be between <min> and <max>".
std::optional<QString> validateOverrideNumber(const QString& text, const QString& label, qint64 min, qint64 max,
                                              const AppLocalizations& l10n);
// A list row's subtitle without its own: "None", "1 item", "<n> items".
QString listItemsSubtitle(const QStringList& items, const AppLocalizations& l10n);

// The value, watch, label and write functions are called without a check and must be set. The item
// check, editor description, subtitle and leading builder may be left empty; without a subtitle
// the row shows the item count.
struct ConfigListEditConfig {
  std::function<QStringList()> value;
  std::function<Subscription(std::function<void()>)> watch;
  LabelOf label;
  std::function<void(const QStringList&)> write;
  std::optional<int> itemMaxLength;
  std::function<std::optional<QString>(const QString&, const AppLocalizations&)> itemValidator;
  LabelOf editorDescription;
  LabelOf subtitle;
  RemoveButtonBuilder leading;
};
// The row that shows a list of texts and opens the list editor; writes only a changed list.
BoundRow* ConfigListEditItem(state::Container& container, ConfigListEditConfig config);
// What the row writes for the editor's answer: none when equal element by element.
std::optional<QStringList> listEditResult(const QStringList& current, const QStringList& edited);

// ---- fields

template <typename M>
class OverrideField {
 public:
  // Fields are handled through pointers to this base type, so the destructor has to be virtual.
  virtual ~OverrideField() = default;
  // The remove builder may be empty. The label is a function, so its text is fetched when the row
  // is drawn and not when the field is set up.
  virtual QWidget* build(state::Container& container, ModelAccess<M> access, RemoveButtonBuilder remove, LabelOf label) const = 0;
  // Takes the model by value and returns it with just this field's part set from the defaults; the
  // rest of the model has to come through unchanged.
  virtual M reset(M model, const M& defaults) const = 0;
  // For a value field in a profile, overrideAccess turns an empty write into removal of the entry.
  // A field that returns false here keeps its entry and has the change applied instead.
  virtual bool isValueField() const { return true; }
  // What the row would refuse in the model's value; the YAML quick edit runs the same check.
  virtual std::optional<QString> issue(const M&, const QString& /*label*/, const AppLocalizations&) const {
    // A field without a check of its own accepts whatever the model holds.
    return std::nullopt;
  }
};

// The first refused item of a list, by the row's item check.
std::optional<QString> listOverrideIssue(
    const QStringList& items, const std::function<std::optional<QString>(const QString&, const AppLocalizations&)>& validator,
    const AppLocalizations& l10n);

template <typename M>
using OverrideFieldPtr = std::shared_ptr<const OverrideField<M>>;

// The common part of fields that stand for a single value of type V. V must be copyable and
// comparable with ==, since bound rows keep the last value and compare it with the new one.
template <typename M, typename V>
class ValueOverrideField : public OverrideField<M> {
 public:
  using Reader = std::function<V(const M&)>;
  using Writer = std::function<M(M, const V&)>;
  ValueOverrideField(Reader reader, Writer writer) : reader_(std::move(reader)), writer_(std::move(writer)) {}
  // Reads the default through the same reader and stores it through the same writer: with a
  // default of 10 and a model holding 25, the result holds 10 and is otherwise the model passed
  // in.
  M reset(M model, const M& defaults) const override { return writer_(std::move(model), reader_(defaults)); }
  const Reader& reader() const { return reader_; }
  const Writer& writer() const { return writer_; }

 protected:
  // A bound row over the selected value.
  BoundRow* bound(state::Container& container, const ModelAccess<M>& access, std::function<QWidget*(const V&)> row) const;
  void write(const ModelAccess<M>& access, const V& v, bool empty) const {
    // The closure owns the writer and the value, so it stays valid after this field or the
    // caller's value is gone.
    auto w = writer_;
    access.write([w, v](M m) { return w(std::move(m), v); }, empty);
  }
  Reader reader_;
  Writer writer_;
};

template <typename M, typename V>
BoundRow* ValueOverrideField<M, V>::bound(state::Container&, const ModelAccess<M>& access,
                                          std::function<QWidget*(const V&)> row) const {
  // These are copied into locals so that the closures don't capture this. OverrideView calls build
  // on a field pointer it doesn't keep, and the row lives on after that.
  auto reader = reader_;
  auto read = access.read;
  auto watch = access.watch;
  return new BoundRow([reader, read, row]() -> QWidget* { return row(reader(read())); },
                      [reader, read, watch](std::function<void()> onChange) {
                        // Holds the last value this watcher saw, shared between its calls. It is
                        // read when the watch starts, so the first comparison has a real value to
                        // go by.
                        auto last = std::make_shared<V>(reader(read()));
                        return watch([reader, read, last, onChange] {
                          V now = reader(read());
                          // The source reports changes of a whole model. If this value stays 10
                          // while a neighbour goes from 1 to 2, the row is left as it is.
                          if (now == *last) return;
                          *last = std::move(now);
                          onChange();
                        });
                      });
}

template <typename M>
class ToggleOverrideField : public ValueOverrideField<M, bool> {
 public:
  using ValueOverrideField<M, bool>::ValueOverrideField;
  QWidget* build(state::Container& c, ModelAccess<M> access, RemoveButtonBuilder remove, LabelOf label) const override {
    // The row's callbacks own this copy of the field, which lets them write long after build has
    // returned.
    auto self = this->shared();
    return this->bound(c, access, [self, access, remove, label](const bool& v) -> QWidget* {
      return ListItem::toggle(ListItemParts{.title = label(AppLocalizations()), .leading = remove ? remove() : nullptr}, v,
                              [self, access](bool next) { self->write(access, next, false); });
    });
  }
  std::shared_ptr<const ToggleOverrideField> shared() const { return std::make_shared<const ToggleOverrideField>(*this); }
};

template <typename M, typename V>
class OptionsOverrideField : public ValueOverrideField<M, V> {
 public:
  // Both arguments are needed by the row: the options give the choices and textOf gives each one
  // its text, so textOf must be callable for all of them.
  OptionsOverrideField(typename ValueOverrideField<M, V>::Reader reader, typename ValueOverrideField<M, V>::Writer writer,
                       std::vector<V> options, std::function<QString(const V&)> textOf)
      : ValueOverrideField<M, V>(std::move(reader), std::move(writer)), options_(std::move(options)), textOf_(std::move(textOf)) {}
  QWidget* build(state::Container& c, ModelAccess<M> access, RemoveButtonBuilder remove, LabelOf label) const override {
    auto self = std::make_shared<const OptionsOverrideField>(*this);
    return this->bound(c, access, [self, access, remove, label](const V& v) -> QWidget* {
      // Options and texts are read from the shared copy, while the selected value is passed in
      // afresh at each rebuild.
      return ListItem::options<V>(ListItemParts{.title = label(AppLocalizations()), .leading = remove ? remove() : nullptr},
                                  self->options_, v, self->textOf_,
                                  [self, access](const V& next) { self->write(access, next, false); });
    });
  }
  const std::vector<V>& options() const { return options_; }
  QString textOf(const V& v) const { return textOf_(v); }

 private:
  std::vector<V> options_;
  std::function<QString(const V&)> textOf_;
};

template <typename M>
class NumberOverrideField : public ValueOverrideField<M, qint64> {
 public:
  // The default maximum, 2147483647, has ten digits, which is the default maxLength. A field with
  // a larger range or negative numbers should get a maxLength that fits its longest value,
  // counting the minus.
  NumberOverrideField(typename ValueOverrideField<M, qint64>::Reader reader, typename ValueOverrideField<M, qint64>::Writer writer,
                      qint64 min = 0, qint64 max = 2147483647, int maxLength = 10)
      : ValueOverrideField<M, qint64>(std::move(reader), std::move(writer)), min_(min), max_(max), maxLength_(maxLength) {}
  QWidget* build(state::Container& c, ModelAccess<M> access, RemoveButtonBuilder remove, LabelOf label) const override {
    auto self = std::make_shared<const NumberOverrideField>(*this);
    return this->bound(c, access, [self, access, remove, label](const qint64& v) -> QWidget* {
      const AppLocalizations t;
      const QString title = label(t);
      ConfigTextItemConfig config{
          .rule = {.title = title,
                   .normalize = [](const QString& s) -> std::optional<QString> { return s.trimmed(); },
                   .validator = [self, label](const QString& s, const AppLocalizations& l) {
                     // Uses the same check as issue(), so the input row and the YAML quick edit
                     // agree on the range and the wording.
                     return validateOverrideNumber(s, label(l), self->min_, self->max_, l);
                   },
                   .allowEmpty = true},
          .maxLength = self->maxLength_,
          .keyboardType = Qt::ImhDigitsOnly,
          .leading = remove};
      return configTextItem(config, QString::number(v), [self, access](const QString& text) {
        // A number has no empty form, so the model is passed back unchanged and the flag carries
        // the meaning. In a profile the entry is removed; in the application-wide patch the former
        // number stays.
        if (text.isEmpty()) {
          access.write([](M m) { return m; }, true);
          return;
        }
        // toLongLong gives 0 for text it can't parse, so this line relies on the validator above
        // to have refused such text.
        self->write(access, text.trimmed().toLongLong(), false);
      }, t);
    });
  }
  std::optional<QString> issue(const M& model, const QString& label, const AppLocalizations& l10n) const override {
    // The number is turned into text to go through the row's own check: with a range of 0 to 100,
    // a stored 250 becomes "250" and yields the range message.
    return validateOverrideNumber(QString::number(this->reader_(model)), label, min_, max_, l10n);
  }

 private:
  qint64 min_, max_;
  int maxLength_;
};

template <typename M>
class TextOverrideField : public ValueOverrideField<M, QString> {
 public:
  // The validator may be left out; then issue() accepts any text.
  TextOverrideField(typename ValueOverrideField<M, QString>::Reader reader, typename ValueOverrideField<M, QString>::Writer writer,
                    int maxLength, std::function<std::optional<QString>(const QString&, const AppLocalizations&)> validator = {})
      : ValueOverrideField<M, QString>(std::move(reader), std::move(writer)), maxLength_(maxLength), validator_(std::move(validator)) {}
  QWidget* build(state::Container& c, ModelAccess<M> access, RemoveButtonBuilder remove, LabelOf label) const override {
    auto self = std::make_shared<const TextOverrideField>(*this);
    return this->bound(c, access, [self, access, remove, label](const QString& v) -> QWidget* {
      const AppLocalizations t;
      ConfigTextItemConfig config{.rule = {.title = label(t),
                                           .normalize = [](const QString& s) -> std::optional<QString> { return s.trimmed(); },
                                           .validator = self->validator_,
                                           .allowEmpty = true},
                                  .maxLength = self->maxLength_,
                                  .leading = remove};
      // Empty text is flagged as empty and also written as the value. A profile drops the entry,
      // while the patch keeps the entry with an empty string.
      return configTextItem(config, v, [self, access](const QString& text) { self->write(access, text, text.isEmpty()); }, t);
    });
  }
  std::optional<QString> issue(const M& model, const QString&, const AppLocalizations& l10n) const override {
    // Trimmed as the row's normalize step does, so a value of blanks counts as empty and never
    // reaches the validator.
    const QString value = this->reader_(model).trimmed();
    if (value.isEmpty() || !validator_) return std::nullopt;
    return validator_(value, l10n);
  }

 private:
  int maxLength_;
  std::function<std::optional<QString>(const QString&, const AppLocalizations&)> validator_;
};

template <typename M>
class ListOverrideField : public ValueOverrideField<M, QStringList> {
 public:
  // The optional arguments shape the list editor: a length limit for each item, a check for each
  // item and a description. All three are handed on by build().
  ListOverrideField(typename ValueOverrideField<M, QStringList>::Reader reader, typename ValueOverrideField<M, QStringList>::Writer writer,
                    std::optional<int> itemMaxLength = std::nullopt,
                    std::function<std::optional<QString>(const QString&, const AppLocalizations&)> itemValidator = {},
                    LabelOf editorDescription = {})
      : ValueOverrideField<M, QStringList>(std::move(reader), std::move(writer)),
        itemMaxLength_(itemMaxLength),
        itemValidator_(std::move(itemValidator)),
        editorDescription_(std::move(editorDescription)) {}
  QWidget* build(state::Container& c, ModelAccess<M> access, RemoveButtonBuilder remove, LabelOf label) const override {
    auto self = std::make_shared<const ListOverrideField>(*this);
    auto reader = this->reader_;
    auto read = access.read;
    // The value is read anew through access at each call, which lets ConfigListEditItem compare an
    // edit with the current list. No subtitle is set, so the row shows "None" or the count.
    return ConfigListEditItem(c, ConfigListEditConfig{.value = [reader, read] { return reader(read()); },
                                                      .watch = access.watch,
                                                      .label = label,
                                                      .write = [self, access](const QStringList& v) { self->write(access, v, v.isEmpty()); },
                                                      .itemMaxLength = itemMaxLength_,
                                                      .itemValidator = itemValidator_,
                                                      .editorDescription = editorDescription_,
                                                      .leading = remove});
  }
  std::optional<QString> issue(const M& model, const QString&, const AppLocalizations& l10n) const override {
    // Runs the editor's item check over the stored list and stops at the first refusal, so at most
    // one message comes from each list.
    return listOverrideIssue(this->reader_(model), itemValidator_, l10n);
  }

 private:
  std::optional<int> itemMaxLength_;
  std::function<std::optional<QString>(const QString&, const AppLocalizations&)> itemValidator_;
  LabelOf editorDescription_;
};

}  // namespace veldra
