#pragma once
// The profiles page: every stored profile as a card (usage or kind, expiry, last update or the
// groups count, selection mark), tap to select, a menu per card (edit, extend, sync, preview,
// copy link, QR code, export, delete), and the empty state with the add menu. Cards are built
// only for the rows in view, keyed by the profile id.

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "enum/view_mode.h"
#include "models/profile.h"
#include "orvia_ui/popups/popup_menu.h"
#include "state/container/provider.h"

namespace orvia {
class Card;
class ContextMenuRegion;
class NullStatusSwitcher;
class ScrollColumn;
class WidgetThemeContext;
}  // namespace orvia

namespace veldra {

class AppLocalizations;
class ChipTitle;
class Scaffold;

// ---- The page's rules, open for tests ----

// Columns for a width: floor((W − 32 + s) / (300 × adaptive + s)) within 1..3.
int profilesColumnsFor(double width, double spacing, double adaptiveScale);
// The spacing of a view mode at a text scale: 8, 12 or 16, shrunk (never grown) with the scale.
double profilesSpacing(ViewMode mode, double textScale);
// "used / total" for a subscription with a total, else the kind ("Custom", "Remote", "Local").
QString profileSubtitle(const Profile& profile, const AppLocalizations& l10n);

enum class ProfileMenuAction { edit, rename, runtimeConfig, extend, sync, more, copyLink, qrcode, exportFile, remove };
struct ProfileMenuEntry {
  ProfileMenuAction action;
  std::vector<ProfileMenuEntry> children;
  bool operator==(const ProfileMenuEntry&) const = default;
};
// The card's menu for a profile type, in order.
std::vector<ProfileMenuEntry> profileMenuEntries(ProfileType type);
// The delete question: plain, or naming the profiles that use this one as a proxy provider.
QString profileDeleteMessage(const Profile& profile, const QList<Profile>& users, const AppLocalizations& l10n);

// ---- Widgets ----

// One profile card. The menu's actions go through `ProfilesView`'s handlers.
class ProfileItem : public QWidget {
 public:
  struct Handlers {
    std::function<void(qint64)> onSelect;
    std::function<void(const Profile&, ProfileMenuAction)> onMenu;
  };
  ProfileItem(state::Container& container, Profile profile, std::optional<qint64> currentId, Handlers handlers,
              double height, QWidget* parent = nullptr);
  ~ProfileItem() override;

  const Profile& profile() const { return profile_; }
  bool selected() const { return selected_; }
  bool updating() const { return updating_; }
  // The card's menu as built now (empty while the profile updates).
  std::vector<orvia::PopupMenuItemPtr> menuItems() const;
  orvia::ContextMenuRegion* menuRegion() const { return region_; }
  orvia::Card* card() const { return card_; }
  ChipTitle* title() const { return title_; }
  QString subtitle() const;
  // What the trailing part shows: "updating", the last update text or the groups count.
  QString trailingText() const;
  void tap();
  // The same profile with new values: rebuilt only when something shown changed.
  void setProfile(const Profile& profile, std::optional<qint64> currentId);
  // The grid's row height at a new text scale: the card is built again for it.
  void setItemHeight(double height);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  state::Container& container_;
  Profile profile_;
  Handlers handlers_;
  double height_;
  bool selected_ = false;
  bool updating_ = false;
  std::optional<int> groupsCount_;
  orvia::ContextMenuRegion* region_ = nullptr;
  orvia::Card* card_ = nullptr;
  ChipTitle* title_ = nullptr;
  QPointer<QWidget> trailing_;
  // The theme the trailing texts were coloured for: a live change builds the card again.
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  Lifetime lifetime_;
  Lifetime watches_;
};

class ProfilesGrid : public QWidget {
 public:
  ProfilesGrid(state::Container& container, ProfileItem::Handlers handlers, QWidget* parent = nullptr);
  ~ProfilesGrid() override;
  void setProfiles(QList<Profile> profiles, std::optional<qint64> currentId);
  void setSpacing(double spacing);
  int columns() const { return columns_; }
  double itemHeight() const { return itemHeight_; }
  // The cards shown now, in grid order.
  std::vector<ProfileItem*> builtItems() const;
  ProfileItem* itemFor(qint64 id) const;
  orvia::ScrollColumn* scroll() const { return scroll_; }
  // Scrolls so that the profile's card is in view.
  void reveal(qint64 id);
  // Where the grid keeps its offset in the page's storage.
  static inline const QString kStorageKey = QStringLiteral("profiles");

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Canvas;
  void relayout();
  void placeVisible();
  void schedulePrebuild();
  void restoreOffset();
  bool prebuildQueued_ = false;
  bool restored_ = false;
  state::Container& container_;
  ProfileItem::Handlers handlers_;
  QList<Profile> profiles_;
  std::optional<qint64> currentId_;
  double spacing_ = 16;
  double itemHeight_ = 0;
  int columns_ = 1;
  orvia::ScrollColumn* scroll_ = nullptr;
  Canvas* canvas_ = nullptr;
  QWidget* topGap_ = nullptr;
  QHash<qint64, ProfileItem*> built_;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
};

class ProfilesView : public QWidget {
 public:
  ProfilesView(state::Container& container, bool inSheet, QWidget* parent = nullptr);
  ~ProfilesView() override;

  Scaffold* scaffold() const { return scaffold_; }
  ProfilesGrid* grid() const { return grid_; }
  orvia::NullStatusSwitcher* switcher() const { return switcher_; }
  QWidget* addButton() const { return addButton_; }
  bool inSheet() const { return inSheet_; }

  // The menu's actions (the cards call these).
  void select(qint64 id);
  void runMenu(const Profile& profile, ProfileMenuAction action);
  QCoro::Task<void> syncProfile(Profile profile);
  QCoro::Task<void> exportProfile(Profile profile);
  QCoro::Task<void> deleteProfile(Profile profile);
  void copyLink(const Profile& profile);
  void openEditPage(const Profile& profile);
  QCoro::Task<void> showQrCode(Profile profile);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  state::Container& container_;
  bool inSheet_;
  Scaffold* scaffold_ = nullptr;
  ProfilesGrid* grid_ = nullptr;
  orvia::NullStatusSwitcher* switcher_ = nullptr;
  QWidget* addButton_ = nullptr;
  std::unique_ptr<orvia::WidgetThemeContext> theme_;
  Lifetime lifetime_;
};

}  // namespace veldra
