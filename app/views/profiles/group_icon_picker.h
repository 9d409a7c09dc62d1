#pragma once
// The group icon picker: suggestions ranked by how well icon names match the group's name
// (matching runs in a worker from 1000 icons), the recent icons of saved groups, one tab per
// icon set, a search over all of them, a typed address and removing the icon. Pictures show
// through the icon cache (https and data: only, size-bounded).
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "base/search.h"
#include "lifetime/lifetime.h"
#include "models/icon_set.h"
#include "state/container/provider.h"

namespace veldra {

class AppLocalizations;
class Scaffold;

// ---- Rules, open for tests ----

inline constexpr std::size_t kIconMatchWorkerFrom = 1000;

// A recent icon: its URL with the last path segment as name ("" for a data: URL).
IconSetIcon recordIcon(const QString& url);
// The label shown under an icon ("Local image" for one without a name).
QString iconLabelOf(const IconSetIcon& icon, const AppLocalizations& l10n);

struct IconSource {
  QString key;  // "recommended" or the set's id
  QString label;
  std::vector<IconSetIcon> icons;
  bool operator==(const IconSource&) const = default;
};
// "Suggested" (ranked matches of sets and records, then the other records) when it holds any,
// then each set with icons.
std::vector<IconSource> iconSourcesOf(const std::vector<IconSet>& sets, const QStringList& records,
                                      const std::vector<IconMatch>& setMatches, const QString& groupName,
                                      const AppLocalizations& l10n);
// The tab shown first: the first set holding the current icon, else the first source.
std::optional<QString> initialIconSourceKey(const std::vector<IconSource>& sources, const QString& current);
// Per source, the icons whose label matches, each URL once across sources; empty sources go.
std::vector<IconSource> searchIconSources(const std::vector<IconSource>& sources, const SearchQuery& query,
                                          const AppLocalizations& l10n);
// What the address dialog accepts: an https address with a host, or an image data: URL.
bool isIconAddress(const QString& text);
// Title and subtitle of the current-icon card.
std::pair<QString, std::optional<QString>> describeIcon(const QString& current, const std::vector<IconSet>& sets,
                                                        const AppLocalizations& l10n);

// ---- Widgets ----

class IconPickerView : public QWidget {
 public:
  IconPickerView(state::Container& container, QString current, QString groupName, std::function<void(QString)> onPicked,
                 QWidget* parent = nullptr);
  ~IconPickerView() override;
  const std::vector<IconSource>& sources() const { return sources_; }
  std::optional<QString> currentKey() const;
  bool loaded() const { return records_.has_value() && setMatches_.has_value(); }
  void handleSearch(const QString& text);
  void handleSelect(const QString& url);
  void handleSelectSource(const QString& key);
  void handleRemove();
  void handleLink();
  void handleDeleteRecord(const IconSetIcon& icon);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshMatches();
  void rebuild();
  QWidget* grid(const std::vector<IconSetIcon>& icons, bool deletable);
  state::Container& container_;
  QString current_;
  QString groupName_;
  std::function<void(QString)> onPicked_;
  std::optional<QStringList> records_;
  std::optional<std::vector<IconMatch>> setMatches_;
  std::optional<std::vector<IconSet>> matchedSets_;
  std::vector<IconSource> sources_;
  std::optional<QString> chosenKey_;
  SearchQuery query_;
  int columns_ = 0;
  bool picked_ = false;
  Scaffold* scaffold_ = nullptr;
  Lifetime lifetime_;
};

// Pushes the picker on the sheet's navigator; `onPicked` gets the URL, "" for no icon.
void pushIconPicker(QWidget* context, state::Container& container, QString current, QString groupName,
                    std::function<void(QString)> onPicked);

}  // namespace veldra
