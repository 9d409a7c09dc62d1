#pragma once
// The profile card with its detail sheet, and the proxy groups card that opens the proxies
// page as a sheet. The configuration counts they share are in config_counts.h.
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "lifetime/lifetime.h"
#include "enum/profile_type.h"
#include "models/profile.h"
#include "orvia_ui/theme/theme.h"

namespace orvia {
class SkeletonText;
}

class QDateTime;
class QVBoxLayout;

namespace veldra {

namespace state {
class Container;
}
class ConfigCountsWatch;
class DashboardChip;
class DashboardLine;

struct ProfileUsage {
  double share = 0;
  qint64 total = 0;
  qint64 used = 0;
  bool operator==(const ProfileUsage&) const = default;
};
std::optional<ProfileUsage> profileUsageOf(const Profile& profile);
std::optional<QDateTime> profileExpiryOf(const Profile& profile);
int profileDaysLeft(const QDateTime& expiry, const QDateTime& now);
QString profileSourceText(ProfileType type);

// The wave of the usage bar: points of the wave, the track's span and whether the end dot
// shows, for a bar `width` wide at `share`.
struct WavyProgressGeometry {
  std::vector<QPointF> wave;
  std::optional<std::pair<double, double>> track;
  bool dot = false;
};
WavyProgressGeometry wavyProgressGeometry(double width, double height, double share);

// Runs the profile's update under the "profiles" loading tag.
QCoro::Task<void> syncProfile(state::Container& container, Profile profile);

void showProfilesSheet(QWidget* context, state::Container& container);
void showProfileDetailSheet(QWidget* context, state::Container& container);

class ConfigStatsRow : public QWidget {
 public:
  ConfigStatsRow(state::Container& container, QWidget* parent = nullptr);
  ~ConfigStatsRow() override;

 private:
  void refresh();
  state::Container& container_;
  std::unique_ptr<ConfigCountsWatch> watch_;
  DashboardLine* values_[3] = {};
  orvia::SkeletonText* skeletons_[3] = {};
  Lifetime lifetime_;
};

// What a place other than the dashboard's registry gives the profiles card (the panel's "My
// plan"): its own profile, tap, header action, title and body in place of the name and update
// lines. Each builder is called at every rebuild.
struct ProfilesCardOptions {
  std::optional<Profile> profile;  // none: the current profile, watched
  std::function<void()> onTap;     // none: the profile's sheet or editor
  std::function<QWidget*()> trailing;  // none: the update button of a remote profile
  bool switchAllowed = true;
  std::optional<QString> title;    // none: "Profile"
  std::function<QWidget*()> body;  // none: the name row and the update line
};

class ProfilesCard : public QWidget {
 public:
  ProfilesCard(state::Container& container, bool switchAllowed = true, QWidget* parent = nullptr);
  ProfilesCard(state::Container& container, ProfilesCardOptions options, QWidget* parent = nullptr);
  ~ProfilesCard() override;
  QString nameShown() const;
  bool switchShown() const;
  bool syncShown() const;
  // The update line as laid out now: "Updated {time}" or the time alone, by the width.
  QString updateTextShown() const;
  // Whether the usage line has room for " used" after the percentage.
  bool usedShown() const;
  // The usage meter's share, or none when the configuration counts stand in its place.
  std::optional<double> usageShown() const { return usageShare_; }
  void open();

 private:
  void rebuild();
  void addFigures(QVBoxLayout* l, const std::optional<ProfileUsage>& usage);
  std::optional<Profile> shownProfile() const;
  state::Container& container_;
  ProfilesCardOptions options_;
  std::optional<double> usageShare_;
  QWidget* body_ = nullptr;
  QString name_, badge_;
  bool switch_ = false, sync_ = false;
  class ProfileUpdateLine* updateLine_ = nullptr;
  class ProfileUsageLine* usageLine_ = nullptr;
  Lifetime lifetime_;
  Lifetime bodyWatch_;
};

class ProfileDetailSheet : public QWidget {
 public:
  ProfileDetailSheet(state::Container& container, QWidget* parent = nullptr);
  ~ProfileDetailSheet() override;
  QStringList tilesShown() const;
  bool providersShown() const { return providersShown_; }

 private:
  void rebuild();
  // The bar's actions for the profile: "Sync" loads while the profile updates.
  void applyActions(const Profile& profile);
  state::Container& container_;
  std::unique_ptr<ConfigCountsWatch> watch_;
  class Scaffold* scaffold_ = nullptr;
  QStringList tiles_;
  bool providersShown_ = false;
  std::optional<qint64> watchedProfile_;
  Lifetime updating_;  // the shown profile's updating key
  Lifetime lifetime_;
};

// How many groups' current delay tests failed.
int timedOutGroups(state::Container& container);

class ProxyGroupsCard : public QWidget {
 public:
  ProxyGroupsCard(state::Container& container, QWidget* parent = nullptr);
  ~ProxyGroupsCard() override;
  int groupsShown() const { return groups_; }
  QString emptyTitle() const { return emptyTitle_; }
  QString timeoutChip() const { return timeout_; }
  int tilesShown() const { return tiles_; }
  QString moreShown() const { return more_; }

 private:
  // What the body is built from; a delay result changes none of it, only the timeout chip.
  struct BodyInputs {
    int groups = 0;
    bool connected = false;
    QList<QPair<QString, QString>> tiles;  // icon and name of the first four groups
    bool operator==(const BodyInputs&) const = default;
  };
  void refresh();
  void rebuild();
  void updateTimeouts();
  state::Container& container_;
  QWidget* body_ = nullptr;
  DashboardChip* timeoutChip_ = nullptr;
  BodyInputs inputs_;
  int groups_ = 0, tiles_ = 0;
  QString emptyTitle_, timeout_, more_;
  Lifetime lifetime_;
  orvia::WidgetThemeContext theme_{this};
};

// Opens the proxies page as a sheet; with a group it becomes the current and only unfolded
// one. The proxies search starts empty and comes back when the sheet closes.
void showProxiesSheet(QWidget* context, state::Container& container, std::optional<QString> groupName = std::nullopt);

}  // namespace veldra
