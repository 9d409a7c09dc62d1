#pragma once
// The members section of the group editor ("Nodes") and the filters section of a provider's
// options ("Filters"): the members in their order, dragged into a new order, removed, and
// marked when they name nothing any more; the add row opens the member picker, a page of the
// same sheet listing candidates by category with a search. Every change is written straight
// into the edited value through the members model.
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/search.h"
#include "lifetime/lifetime.h"
#include "models/app_setting_props.h"
#include "models/clash_config.h"
#include "models/custom_proxy.h"
#include "state/container/provider.h"
#include "views/profiles/group_members.h"
#include "orvia_ui/lists/inline_widget_list.h"

namespace orvia {
template <typename K>
class EntryTransitions;
class AnimationController;
}

namespace veldra {

class AppLocalizations;
class FormRow;
class ListItem;
class Scaffold;

// ---- Rules, open for tests ----

// Whether a member names something; everything counts as valid while the data loads.
bool memberIsValid(const GroupMember& member, const std::optional<CustomProfileData>& data);
// The text beside an invalid member (empty for the kinds that are always valid).
QString memberInvalidMessage(const GroupMember& member, const AppLocalizations& l10n);
// The type text under a member's title, or none.
std::optional<QString> memberChipText(const GroupMember& member, const std::optional<CustomProfileData>& data,
                                      const QHash<QString, QString>& nodeTypes, const AppLocalizations& l10n);
// A member's title: the include-all texts, a preset filter's label, else the name.
QString memberTitle(const GroupMember& member, const std::vector<Filter>& presets, const AppLocalizations& l10n);

// Each member's key in the list: kind and name, and which repeat of them it is.
QStringList memberKeys(const MemberList& members);
// What the picker offers, as titled categories (empty ones dropped).
struct MemberCategory {
  QString title;
  QList<MemberPickerEntry> entries;
};
struct MemberPickerInputs {
  bool group = true;  // false: a provider's filters
  ProxyGroup origin;
  ProxyProviderOptions originOptions;
  QList<CustomProxy> proxies;
  QList<ProxyGroup> groups;
  QStringList providers;
  QHash<QString, QString> providerTypes;  // label -> "URL" / "File"
  std::vector<Filter> presets;
};
std::vector<MemberCategory> memberCategories(const MemberPickerInputs& inputs, const AppLocalizations& l10n);
// The categories' entries that the search matches (title and subtitle); empty categories go.
std::vector<MemberCategory> searchMemberCategories(const std::vector<MemberCategory>& categories, const SearchQuery& query);
// The origin with the selected members added at the end of their fields (repeats dropped).
ProxyGroup pickedGroup(const ProxyGroup& origin, const MemberList& selected);
ProxyProviderOptions pickedOptions(const ProxyProviderOptions& origin, const MemberList& selected);

// ---- Widgets ----

class MembersSection : public QWidget {
 public:
  // `group`: the group editor's members (proxyGroupProvider), else a provider's filters
  // (proxyProviderOptionsProvider).
  MembersSection(state::Container& scope, qint64 profileId, bool group, QWidget* parent = nullptr);
  ~MembersSection() override;
  MemberList members() const;
  // The rows on screen: the members plus those still leaving, at their former places.
  MemberList shownEntries() const;
  bool isLeaving(std::size_t index) const;
  orvia::InlineWidgetList* list() const { return list_; }
  void handleReorder(std::size_t from, std::size_t to);
  void handleRemove(const GroupMember& member);
  void handleToPicker();

 private:
  struct Entry {
    QString key;
    GroupMember member;
  };
  void update(const std::function<MemberList(MemberList)>& change);
  void rebuild();
  void showRows(bool rebuildRows);
  // The shares of the rows that leave and of those that arrive.
  std::pair<orvia::InlineWidgetList::Folds, orvia::InlineWidgetList::Folds> folds() const;
  // An arriving row's unfold while it runs, else none.
  const orvia::AnimationController* unfoldOf(const QString& key) const;
  void handleLeft(const QString& key);
  void handleTick(const QString& key);
  void settleUnfolds();
  state::Container& scope_;
  qint64 profileId_;
  bool group_;
  MemberList shown_;
  QStringList keys_;  // the members' keys
  std::vector<Entry> entries_;
  std::unique_ptr<orvia::EntryTransitions<QString>> transitions_;
  std::map<QString, Subscription> foldTicks_;  // the frames of a row that leaves or arrives
  std::set<QString> moving_;                          // the keys of the rows that leave or arrive
  bool settling_ = false;
  std::optional<CustomProfileData> shownData_;
  bool built_ = false;
  orvia::InlineWidgetList* list_ = nullptr;
  FormRow* add_ = nullptr;
  Lifetime lifetime_;
};

class ProxyGroupMembersSliver : public MembersSection {
 public:
  ProxyGroupMembersSliver(state::Container& scope, qint64 profileId, QWidget* parent = nullptr)
      : MembersSection(scope, profileId, true, parent) {}
};
class ProxyProviderFiltersSliver : public MembersSection {
 public:
  ProxyProviderFiltersSliver(state::Container& scope, qint64 profileId, QWidget* parent = nullptr)
      : MembersSection(scope, profileId, false, parent) {}
};

// The picker page.
class MemberPicker : public QWidget {
 public:
  MemberPicker(state::Container& scope, qint64 profileId, bool group, QWidget* parent = nullptr);
  ~MemberPicker() override;
  void handleSearch(const QString& text);
  void handleToggle(const GroupMember& member);
  const MemberList& selected() const { return selected_; }
  std::vector<MemberCategory> shownCategories() const;
  // Without a search the categories fold, and start folded; while searching all are open.
  void toggleCategory(const QString& title);
  bool isOpen(const QString& title) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  // Every candidate, before the search: read again only when the profile's data changes.
  std::vector<MemberCategory> allCategories() const;
  state::Container& scope_;
  qint64 profileId_;
  bool group_;
  mutable std::optional<std::vector<MemberCategory>> candidates_;
  ProxyGroup originGroup_;
  ProxyProviderOptions originOptions_;
  MemberList selected_;
  SearchQuery query_;
  Scaffold* scaffold_ = nullptr;
  QWidget* bodyHost_ = nullptr;
  QPointer<QWidget> shown_;
  bool searchable_ = false;
  QSet<QString> open_;  // categories opened by their headers
  std::vector<std::pair<QPointer<ListItem>, GroupMember>> rows_;  // the rows built, with their members
  Lifetime lifetime_;
};

}  // namespace veldra
