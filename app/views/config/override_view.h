#pragma once
// The override framework: an override is a key set (the entries the user added) and a whole
// section value; only the values of the keys in the set are in force. A section describes
// itself in an `OverrideSpec` (keys, labels, rows, defaults) over one of two targets (the
// application-wide patch or one profile); `OverrideView` shows its entries, adds and removes
// them and edits them all at once as YAML.
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/completion.h"
#include "base/enum_table.h"
#include "base/exceptions.h"
#include "lifetime/lifetime.h"
#include "components/custom_issue_views.h"
#include "components/form_kit.h"
#include "components/page_bits.h"
#include "components/page_scaffold.h"
#include "components/selection_sheet.h"
#include "components/settings_glyphs.h"
#include "editor/relaxed_yaml.h"
#include "editor/yaml_schema.h"
#include "models/patch_clash_config.h"
#include "models/profile_overrides.h"
#include "models/settings_json.h"
#include "orvia_ui/controls/styled_button.h"
#include "orvia_ui/lists/animated_entries.h"
#include "orvia_ui/lists/list_sections.h"
#include "orvia_ui/lists/scroll_column.h"
#include "orvia_ui/navigation/navigator.h"
#include "orvia_ui/sheets/sheet_presentation.h"
#include "orvia_ui/widgets/null_status.h"
#include "pages/quick_edit.h"
#include "state/collections/profiles.h"
#include "state/providers/core_params.h"
#include "state/providers/settings.h"
#include "views/config/override_fields.h"
#include "views/config/override_sources.h"

namespace veldra {

template <typename K, typename M>
struct OverridePair {
  KeySet<K> keys;
  M model;
  bool operator==(const OverridePair&) const = default;
};

// Where an override lives: the application-wide patch, or the overrides of one profile.
template <typename K, typename M>
struct OverrideTarget {
  using Pair = OverridePair<K, M>;
  enum class Kind { patch, profile };
  Kind kind = Kind::patch;
  std::function<Pair(const PatchClashConfig&)> patchReader;
  std::function<PatchClashConfig(PatchClashConfig, const Pair&)> patchWriter;
  qint64 profileId = 0;
  std::function<Pair(const ProfileOverrides&)> profileReader;
  std::function<ProfileOverrides(ProfileOverrides, const Pair&)> profileWriter;
  std::function<QString(const AppLocalizations&)> description;
  // Issues of the profile shown in a banner above the entries; none: the page has no banner.
  std::function<QList<CustomIssue>(state::Container&)> issues;
  std::function<Subscription(state::Container&, std::function<void()>)> watchIssues;

  bool isProfile() const { return kind == Kind::profile; }
  QString entriesText(const AppLocalizations& t) const { return isProfile() ? t.settingEntries() : t.overrideEntries(); }
  QString addEntryText(const AppLocalizations& t) const { return isProfile() ? t.addSettingEntry() : t.addOverrideEntry(); }
  QString descriptionText(const AppLocalizations& t) const {
    if (description) return description(t);
    return isProfile() ? t.profileSettingsDesc() : QString();
  }

  Pair read(state::Container& c) const {
    if (!isProfile()) return patchReader(overridesource::readPatch(c));
    return profileReader(overridesource::readProfileOverrides(c, profileId));
  }
  // Calls back after a change of the source (the caller narrows it).
  Subscription watch(state::Container& c, std::function<void()> onChange) const {
    if (!isProfile()) return overridesource::watchPatch(c, std::move(onChange));
    return overridesource::watchProfile(c, profileId, std::move(onChange));
  }
  void update(state::Container& c, const std::function<Pair(Pair)>& change) const {
    if (!isProfile()) {
      overridesource::updatePatch(c, [&](PatchClashConfig p) { return patchWriter(p, change(patchReader(p))); });
      return;
    }
    overridesource::updateProfileOverrides(
        c, profileId, [&](const ProfileOverrides& overrides) { return profileWriter(overrides, change(profileReader(overrides))); });
  }
};

template <typename K, typename M>
struct OverrideSpec {
  using Pair = OverridePair<K, M>;
  OverrideTarget<K, M> target;
  std::function<QString(const AppLocalizations&)> title;
  std::function<QString(K, const AppLocalizations&)> label;
  std::function<std::optional<QString>(K, const AppLocalizations&)> description;
  NullStatusIllustration illustration = NullStatusIllustration::data;
  std::vector<K> values;
  M defaults;
  std::function<OverrideFieldPtr<M>(K)> fieldOf;
  // The heading of a key's group; none: "Options".
  std::function<QString(K, const AppLocalizations&)> sectionOf;
  // The YAML quick edit (none without `applyOverrideYaml`).
  EditorSchema schema = EditorSchema::config;
  std::function<QString(const M&, const KeySet<K>&)> overrideYaml;
  std::function<Pair(const M&, const QString&)> applyOverrideYaml;

  bool hasQuickEdit() const { return static_cast<bool>(applyOverrideYaml); }
  QString sectionTitle(K key, const AppLocalizations& t) const { return sectionOf ? sectionOf(key, t) : t.options(); }

  // (heading, keys) in the order in which each heading first occurs.
  std::vector<std::pair<QString, std::vector<K>>> sectionsOf(const AppLocalizations& t, const std::vector<K>& keys) const {
    std::vector<std::pair<QString, std::vector<K>>> out;
    for (K k : keys) {
      const QString heading = sectionTitle(k, t);
      auto it = std::find_if(out.begin(), out.end(), [&](const auto& g) { return g.first == heading; });
      if (it == out.end()) out.push_back({heading, {k}});
      else it->second.push_back(k);
    }
    return out;
  }
  std::optional<QString> footerOf(const std::vector<K>& keys, const AppLocalizations& t) const {
    QStringList parts;
    for (K k : keys) {
      if (!description) continue;
      if (auto d = description(k, t)) parts << *d;
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(u'\n');
  }
  // The pair without those keys, their values back at the defaults.
  Pair withoutKeys(const Pair& pair, const KeySet<K>& keys) const {
    M model = pair.model;
    for (K k : keys) model = fieldOf(k)->reset(std::move(model), defaults);
    KeySet<K> left;
    for (K k : pair.keys) {
      if (!keys.contains(k)) left.insert(k);
    }
    return Pair{left, model};
  }
  // The keys of `values` (in that order) that the set holds.
  std::vector<K> shownKeys(const KeySet<K>& keys) const {
    std::vector<K> out;
    for (K k : values) {
      if (keys.contains(k)) out.push_back(k);
    }
    return out;
  }
  bool canAdd(const KeySet<K>& keys) const {
    return std::any_of(values.begin(), values.end(), [&](K k) { return !keys.contains(k); });
  }
  bool isEmpty(const KeySet<K>& keys) const { return shownKeys(keys).empty(); }
  // Adding an entry: appended, its value from the defaults.
  Pair withKeyAdded(const Pair& pair, K key) const {
    Pair out = pair;
    out.keys.insert(key);
    out.model = fieldOf(key)->reset(std::move(out.model), defaults);
    return out;
  }
  // The pair after the quick edit's text (the current pair may have changed meanwhile);
  // throws on a text the section rejects.
  Pair quickEditPair(const Pair& current, const QString& initialText, const QString& edited) const {
    const KeySet<K> shown = applyOverrideYaml(current.model, initialText).keys;
    const Pair next = readRelaxed(edited, schema, [&](const QString& text) { return applyOverrideYaml(current.model, text); });
    const KeySet<K> kept = applyOverrideYaml(next.model, overrideYaml(next.model, next.keys)).keys;
    KeySet<K> keys = next.keys;
    for (K k : current.keys) {
      if (!shown.contains(k)) keys.insert(k);
    }
    KeySet<K> dropped;
    for (K k : shown) {
      if (!kept.contains(k)) dropped.insert(k);
    }
    const Pair out = withoutKeys(Pair{keys, next.model}, dropped);
    // The text may hold what the rows refuse; it would go into the core's configuration.
    const AppLocalizations t;
    QStringList issues;
    for (K k : shownKeys(next.keys)) {
      if (!out.keys.contains(k)) continue;
      if (auto issue = fieldOf(k)->issue(out.model, label(k, t), t)) issues << *issue;
    }
    if (!issues.isEmpty()) throw MessageException(issues.mid(0, 3).join(u'\n'));
    return out;
  }
};

// How a row of the section reaches its value: through the target, and for a value row of a
// profile override an empty value removes the entry.
template <typename K, typename M>
ModelAccess<M> overrideAccess(state::Container& c, std::shared_ptr<const OverrideSpec<K, M>> def, K key) {
  state::Container* cp = &c;
  const bool listed = def->target.isProfile() && def->fieldOf(key)->isValueField();
  return ModelAccess<M>{
      .read = [cp, def] { return def->target.read(*cp).model; },
      .watch = [cp, def](std::function<void()> onChange) { return def->target.watch(*cp, std::move(onChange)); },
      .write =
          [cp, def, key, listed](std::function<M(M)> change, bool empty) {
            def->target.update(*cp, [&](OverridePair<K, M> pair) {
              if (listed && empty) return def->withoutKeys(pair, KeySet<K>{key});
              pair.model = change(std::move(pair.model));
              return pair;
            });
          },
  };
}

template <typename K, typename M>
class OverrideView : public QWidget {
 public:
  using Definition = OverrideSpec<K, M>;
  using Pair = OverridePair<K, M>;

  OverrideView(state::Container& container, Definition def, QWidget* parent = nullptr)
      : QWidget(parent), container_(container), def_(std::make_shared<const Definition>(std::move(def))) {
    setObjectName(QStringLiteral("overrideView"));
    const KeySet<K> keys = def_->target.read(container_).keys;
    canAdd_ = def_->canAdd(keys);
    empty_ = def_->isEmpty(keys);
    shown_ = def_->shownKeys(keys);
    if (def_->target.issues) issues_ = def_->target.issues(container_);
    scaffold_ = new Scaffold(build(), this);
    listening_ = def_->target.watch(container_, [this] { onSourceChanged(); });
    if (def_->target.watchIssues) issuesWatch_ = def_->target.watchIssues(container_, [this] { onIssuesChanged(); });
  }

  Scaffold* scaffold() const { return scaffold_; }
  const Definition& def() const { return *def_; }
  bool canAdd() const { return canAdd_; }
  bool isEmpty() const { return empty_; }
  const std::vector<K>& shownKeys() const { return shown_; }
  // How many entry rows were built: a change of the keys builds only the added entries' rows.
  int rowBuilds() const { return rowBuilds_; }
  orvia::NullStatusSwitcher* switcher() const { return switcher_; }
  orvia::AnimatedEntries* groups() const { return groups_; }
  // The rows of the entry list, in order (none while empty).
  const std::vector<QWidget*>& entryRows() const { return rows_; }
  // The issues banner above the entries (none without an issues source).
  CustomIssuesBanner* issuesBanner() const { return banner_ ? banner_->banner() : nullptr; }

  void handleAdd(K key) {
    def_->target.update(container_, [&](Pair pair) { return pair.keys.contains(key) ? pair : def_->withKeyAdded(pair, key); });
  }
  void handleRemove(K key) {
    def_->target.update(container_, [&](Pair pair) { return def_->withoutKeys(pair, KeySet<K>{key}); });
  }
  void showAddSheet() {
    const AppLocalizations t;
    const Pair pair = def_->target.read(container_);
    std::vector<K> candidates;
    for (K k : def_->values) {
      if (!pair.keys.contains(k)) candidates.push_back(k);
    }
    if (candidates.empty()) return;
    auto def = def_;
    std::vector<SelectionSection> sections;
    for (const auto& [heading, keys] : def_->sectionsOf(t, candidates)) {
      SelectionSection section{.title = heading};
      for (K k : keys) section.items.push_back(wireNameQ(k));
      section.subtitleOf = [def](const QString& item) -> std::optional<QString> {
        const auto k = enumFromWire<K>(item);
        return k && def->description ? def->description(*k, AppLocalizations()) : std::nullopt;
      };
      sections.push_back(std::move(section));
    }
    QPointer<OverrideView> self = this;
    SelectionSheetConfig config{.title = def_->target.addEntryText(t),
                                .sections = std::move(sections),
                                .labelOf = [def](const QString& item) {
                                  const auto k = enumFromWire<K>(item);
                                  return k ? def->label(*k, AppLocalizations()) : item;
                                },
                                .selected = []() -> std::optional<QString> { return std::nullopt; },
                                .onSelected = [self](const QString& item) {
                                  if (!self) return;
                                  if (const auto k = enumFromWire<K>(item)) self->handleAdd(*k);
                                },
                                // Several entries may be added in one visit: each chosen one folds
                                // away, and the sheet closes once none is left.
                                .removePicked = true};
    (void)orvia::showSheet([config](QWidget* parent) -> QWidget* { return new SelectionSheet(config, parent); }, this);
  }
  // Opens the YAML quick edit.
  void handleQuickEdit() {
    if (!def_->hasQuickEdit()) return;
    const Pair initial = def_->target.read(container_);
    const QString text = def_->overrideYaml(initial.model, initial.keys);
    state::Container* c = &container_;
    auto def = def_;
    QuickEditSave save = [c, def, text](QString edited) -> QCoro::Task<void> {
      std::exception_ptr failure;
      def->target.update(*c, [&](Pair current) {
        try {
          return def->quickEditPair(current, text, edited);
        } catch (...) {
          failure = std::current_exception();
          return current;
        }
      });
      if (failure) std::rethrow_exception(failure);
      co_return;
    };
    (void)showQuickEdit(container_, this, save, text, def_->title(AppLocalizations()),
                        QuickEditOptions{.language = Language::yaml, .schema = def_->schema});
  }

 protected:
  void resizeEvent(QResizeEvent*) override { scaffold_->setGeometry(rect()); }

 private:
  void onSourceChanged() {
    const KeySet<K> keys = def_->target.read(container_).keys;
    const bool canAdd = def_->canAdd(keys), empty = def_->isEmpty(keys);
    std::vector<K> shown = def_->shownKeys(keys);
    if (canAdd == canAdd_ && empty == empty_ && shown == shown_) return;
    const bool flags = canAdd != canAdd_ || empty != empty_;
    canAdd_ = canAdd;
    empty_ = empty;
    if (shown != shown_) {
      shown_ = std::move(shown);
      syncEntries();
    }
    // The body stays: entries fold in and out, and the empty state fades in over the list.
    if (switcher_) switcher_->setState(false, empty_, false);
    if (flags) scaffold_->setConfig(build());
  }
  void onIssuesChanged() {
    QList<CustomIssue> issues = def_->target.issues(container_);
    if (issues == issues_) return;
    issues_ = std::move(issues);
    if (banner_) banner_->setIssues(issues_);
  }

  ScaffoldConfig build() {
    const AppLocalizations t;
    ScaffoldConfig config;
    config.title = def_->title(t);
    if (!empty_) {
      orvia::IconButtonData add{.glyph = SettingsGlyphs::plusCircle(), .tooltip = def_->target.addEntryText(t)};
      if (canAdd_) add.onPressed = [this] { showAddSheet(); };
      config.actions.push_back(add);
    }
    if (def_->hasQuickEdit()) {
      config.actions.push_back(
          orvia::IconButtonData{.glyph = SettingsGlyphs::quickEdit(), .onPressed = [this] { handleQuickEdit(); }, .tooltip = t.quickEdit()});
    }
    config.body = body();
    return config;
  }

  // Built once: the empty state and the entry list under a switcher that fades between them.
  QWidget* body() {
    if (switcher_) return switcher_;
    const AppLocalizations t;
    auto* status = new orvia::NullStatus(illustrationOf(def_->illustration));
    status->setObjectName(QStringLiteral("overrideEmpty"));
    status->setTitle(t.nullTip(def_->target.entriesText(t)));
    const QString description = def_->target.descriptionText(t);
    if (!description.isEmpty()) status->setDescription(description);
    status->setAction(new orvia::TonalButton(orvia::TonalButtonConfig{
        .size = orvia::TonalButtonSize::bar, .glyph = SettingsGlyphs::plusCircle(), .label = def_->target.addEntryText(t),
        .onPressed = [this] { showAddSheet(); }}));
    orvia::ScrollColumn* column = nullptr;
    if (def_->target.issues) {
      // Pinned above the entries; without issues it takes no room.
      banner_ = new SliverCustomIssuesBanner(issues_);
      column = banner_->column();
    } else {
      column = new orvia::ScrollColumn(orvia::ScrollColumn::Padding{.bottom = 16, .sides = 16});
    }
    groups_ = newOverrideGroups();
    column->add(groups_);
    if (!description.isEmpty()) column->add(new orvia::ListFooter(description));
    syncEntries();
    QWidget* list = banner_ ? static_cast<QWidget*>(banner_) : column;
    list->setObjectName(QStringLiteral("overrideList"));
    switcher_ = new orvia::NullStatusSwitcher(orvia::NullStatusSwitcher::State{.isEmpty = empty_}, false,
                                              orvia::NullStatusSwitcher::Views{.emptyState = status, .content = list});
    return switcher_;
  }

  // The groups and their entries for the shown keys: a row stays while its key does, so only
  // added and removed entries (and whole groups) fold in and out.
  void syncEntries() {
    if (!groups_) return;
    const AppLocalizations t;
    auto def = def_;
    std::vector<orvia::AnimatedEntries::Entry> groups;
    std::map<QString, QPointer<QWidget>> rows;
    std::map<QString, QPointer<OverrideGroupBox>> boxes;
    rows_.clear();
    for (const auto& [heading, keys] : def_->sectionsOf(t, shown_)) {
      QPointer<OverrideGroupBox> box = groupBoxes_[heading];
      if (!box) box = new OverrideGroupBox(heading);
      std::vector<std::pair<QString, QWidget*>> entries;
      for (K key : keys) {
        const QString name = wireNameQ(key);
        QPointer<QWidget> row = rowsByKey_[name];
        if (!row) {
          ++rowBuilds_;
          QPointer<OverrideView> self = this;
          RemoveButtonBuilder remove = [self, key]() -> QWidget* {
            return new EntryButton([self, key] {
              if (self) self->handleRemove(key);
            }, false);
          };
          LabelOf label = [def, key](const AppLocalizations& l) { return def->label(key, l); };
          row = def_->fieldOf(key)->build(container_, overrideAccess<K, M>(container_, def_, key), remove, label);
          row->setObjectName(QStringLiteral("overrideEntry:") + name);
        }
        rows[name] = row;
        rows_.push_back(row);
        entries.emplace_back(name, row);
      }
      box->setEntries(std::move(entries), def_->footerOf(keys, t));
      boxes[heading] = box;
      groups.push_back({heading, box});
    }
    rowsByKey_ = std::move(rows);
    groupBoxes_ = std::move(boxes);
    groups_->setEntries(std::move(groups));
  }

  state::Container& container_;
  std::shared_ptr<const Definition> def_;
  Scaffold* scaffold_ = nullptr;
  orvia::NullStatusSwitcher* switcher_ = nullptr;
  orvia::AnimatedEntries* groups_ = nullptr;
  std::map<QString, QPointer<QWidget>> rowsByKey_;
  std::map<QString, QPointer<OverrideGroupBox>> groupBoxes_;
  bool canAdd_ = false;
  bool empty_ = true;
  std::vector<K> shown_;
  std::vector<QWidget*> rows_;
  int rowBuilds_ = 0;
  QList<CustomIssue> issues_;
  SliverCustomIssuesBanner* banner_ = nullptr;
  Subscription listening_;
  Subscription issuesWatch_;
};

}  // namespace veldra
