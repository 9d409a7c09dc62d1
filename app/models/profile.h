#pragma once
// A profile the user added (a subscription, an imported file or a custom profile): where
// its content comes from, how it is refreshed, the user's choices inside it and its
// overrides. The age identity is a secret: the JSON form never carries it and text forms
// mask it.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include "base/json_fwd.h"
#include "enum/extend_type.h"
#include "enum/profile_type.h"
#include "models/profile_overrides.h"
#include "models/subscription_info.h"

namespace veldra {

using Micros = std::chrono::microseconds;

struct Profile {
  qint64 id = 0;
  ProfileType type = ProfileType::file;
  QString label;
  std::optional<QString> currentGroupName;
  QString url;
  QString ageSecretKey;
  std::optional<QDateTime> lastUpdateDate;  // local time
  Micros autoUpdateDuration = std::chrono::hours(24);
  std::optional<SubscriptionInfo> subscriptionInfo;
  bool autoUpdate = true;
  QMap<QString, QString> selectedMap;
  QStringList unfoldSet;  // a set: no duplicates, compared by members, written in order
  ExtendType extendType = ExtendType::standard;
  std::optional<qint64> scriptId;
  std::optional<QString> matchTarget;
  std::optional<qint64> order;
  ProfileOverrides overrides;

  // Out of line: inlined, copies, moves and comparisons were KBs of code in every user.
  Profile();
  Profile(const Profile&);
  Profile(Profile&&) noexcept;
  Profile& operator=(const Profile&);
  Profile& operator=(Profile&&) noexcept;
  ~Profile();
  bool operator==(const Profile& other) const;

  // A new file or url profile (url when `url` is not empty) with a new id.
  static Profile normal(const std::optional<QString>& label = std::nullopt, const QString& url = {});
  // A new custom profile with a new id, updated now, without automatic updates.
  static Profile custom(const QString& label);

  // The host of `url` when it is a web address, else the id in decimal.
  QString defaultLabel() const;
  // The trimmed label, or the default label.
  QString realLabel() const;

  // Strict: fails on a missing id or duration, a wrong type or an unknown enumeration text.
  static Profile fromJson(const Json& j);
  // Every key but "ageSecretKey".
  Json toJson() const;
  QString toString() const;
};

// The first profile with that id; none for an absent id.
std::optional<Profile> getProfile(const QList<Profile>& profiles, std::optional<qint64> id);
// A copy whose label is unique among the other profiles' raw labels.
Profile optimizeLabel(const QList<Profile>& profiles, const Profile& profile);

// An added rule switched off for one profile.
struct DisabledRule {
  qint64 profileId = 0;
  qint64 ruleId = 0;
  bool operator==(const DisabledRule&) const = default;
  QString toString() const;
};

// The database's stored text of a profile's subscription information: a damaged text
// gives no information (logged once).
std::optional<SubscriptionInfo> subscriptionInfoFromStoredText(const QString& text);

}  // namespace veldra
