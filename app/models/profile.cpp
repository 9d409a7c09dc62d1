/*
 * Creates profiles, converts them to and from JSON, compares and prints them, and finds or labels
 * one within a list. New profiles come from normal and custom, which draw their id from the
 * snowflake generator. Stored ones come through fromJson, which throws on bad fields but hands the
 * overrides to a salvaging reader of their own. JSON and text output share localIso, so both show
 * the update time in the same form. Lookup and labelling return copies and leave the caller's list
 * unchanged.
 */
#include "models/profile.h"

#include <QSet>

#include "base/clock.h"
#include "base/ids.h"
#include "base/text_form.h"
#include "base/text_utils.h"
#include "base/tolerant_decoding.h"
#include "models/record_json.h"

namespace veldra {

namespace {

// The text does not record which zone it was taken in, so it identifies an instant only together
// with the zone of the machine that wrote it. Milliseconds are padded to three digits: 7 ms after
// 08:05 ends in "08:05:00.007".
QString localIso(const QDateTime& dt) {
  // Local date-time without a zone designator; the date type keeps milliseconds.
  return dt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Keeps the first occurrence of each text in its original position: a, b, a gives a, b. The QSet
// only answers membership, because its iteration order is unspecified and could not supply the
// result.
QStringList distinct(const QStringList& list) {
  QStringList out;
  QSet<QString> seen;
  for (const auto& s : list) {
    if (seen.contains(s)) continue;
    seen.insert(s);
    out.push_back(s);
  }
  return out;
}

}  // namespace

// Written by hand because unfoldSet is a list that compares as a set: [a, b] equals [b, a]. A
// field added to Profile has to be added here too, or two profiles differing only in it compare
// equal.
bool Profile::operator==(const Profile& o) const {
  const auto setOf = [](const QStringList& l) { return QSet<QString>(l.begin(), l.end()); };
  return id == o.id && type == o.type && label == o.label && currentGroupName == o.currentGroupName && url == o.url &&
         ageSecretKey == o.ageSecretKey && lastUpdateDate == o.lastUpdateDate &&
         autoUpdateDuration == o.autoUpdateDuration && subscriptionInfo == o.subscriptionInfo &&
         autoUpdate == o.autoUpdate && selectedMap == o.selectedMap && setOf(unfoldSet) == setOf(o.unfoldSet) &&
         extendType == o.extendType && scriptId == o.scriptId && matchTarget == o.matchTarget && order == o.order &&
         overrides == o.overrides;
}

// An absent label is stored as an empty one, which realLabel later replaces with the default.
// lastUpdateDate stays unset, unlike in custom, so a profile not yet fetched has no update time.
Profile Profile::normal(const std::optional<QString>& label, const QString& url) {
  Profile p;
  p.id = snowflake().id();
  p.type = url.isEmpty() ? ProfileType::file : ProfileType::url;
  p.label = label.value_or(QString());
  p.url = url;
  return p;
}

Profile Profile::custom(const QString& label) {
  Profile p;
  p.id = snowflake().id();
  p.type = ProfileType::custom;
  p.label = label;
  p.lastUpdateDate = appClock().now().toLocalTime();
  p.autoUpdate = false;
  return p;
}

QString Profile::defaultLabel() const {
  if (const auto uri = webUri(url)) return uri->host();
  return QString::number(id);
}

// Trimming comes before the empty test, so a label of blanks falls back as well. The stored label
// is not changed.
QString Profile::realLabel() const {
  const QString trimmed = label.trimmed();
  return trimmed.isEmpty() ? defaultLabel().trimmed() : trimmed;
}

Profile Profile::fromJson(const Json& j) {
  JsonIn in(j);
  Profile p;
  p.id = reqInt(in, "id");
  p.type = in.opt<ProfileType>("type", ProfileType::file);
  p.label = in.opt<QString>("label");
  p.currentGroupName = in.maybe<QString>("currentGroupName");
  p.url = in.opt<QString>("url");
  p.ageSecretKey = in.opt<QString>("ageSecretKey");
  if (const auto date = maybeDateTime(in, "lastUpdateDate")) p.lastUpdateDate = date->toLocalTime();
  // A count of microseconds: the default 24 hours is 86400000000, which does not fit in 32 bits,
  // so toJson writes it as qint64.
  p.autoUpdateDuration = Micros(reqInt(in, "autoUpdateDuration"));
  p.subscriptionInfo = in.maybe<SubscriptionInfo>("subscriptionInfo");
  p.autoUpdate = in.opt<bool>("autoUpdate", true);
  // A missing or null map leaves the selection empty. readStringMap is not told the key, so its
  // error is rethrown through within to tie the failure to "selectedMap".
  if (const Json* map = in.find("selectedMap"); map != nullptr && !map->is_null()) {
    try {
      p.selectedMap = readStringMap(*map);
    } catch (const JsonError& e) {
      throw e.within("selectedMap");
    }
  }
  // A stored list may hold repeats; removing them here restores the no-duplicates rule while
  // keeping the order that toJson writes back.
  p.unfoldSet = distinct(in.opt<QStringList>("unfoldSet"));
  p.extendType = in.opt<ExtendType>("extendType", ExtendType::standard);
  p.scriptId = maybeInt(in, "scriptId");
  p.matchTarget = in.maybe<QString>("matchTarget");
  p.order = maybeInt(in, "order");
  // Damaged overrides fall back part by part instead of failing the profile.
  if (const Json* overrides = in.find("overrides"); overrides != nullptr && !overrides->is_null()) {
    p.overrides = ProfileOverrides::safeFromJson(*overrides);
  }
  return p;
}

// Absent optionals are written as null rather than left out. Since the age identity is omitted, a
// profile passed through toJson and fromJson comes back without it, and the caller has to carry it
// over separately.
Json Profile::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["type"] = toJsonValue(type);
  j["label"] = label;
  j["currentGroupName"] = toJsonValue(currentGroupName);
  j["url"] = url;
  j["lastUpdateDate"] = lastUpdateDate ? Json(localIso(*lastUpdateDate).toStdString()) : Json();
  j["autoUpdateDuration"] = static_cast<qint64>(autoUpdateDuration.count());
  j["subscriptionInfo"] = subscriptionInfo ? subscriptionInfo->toJson() : Json();
  j["autoUpdate"] = autoUpdate;
  j["selectedMap"] = writeStringMap(selectedMap);
  j["unfoldSet"] = toJsonValue(unfoldSet);
  j["extendType"] = toJsonValue(extendType);
  j["scriptId"] = scriptId ? Json(*scriptId) : Json();
  j["matchTarget"] = toJsonValue(matchTarget);
  j["order"] = order ? Json(*order) : Json();
  j["overrides"] = overrides.toJson();
  return j;
}

QString Profile::toString() const {
  return TextForm("Profile")
      .field("id", id)
      .field("type", type)
      .field("label", label)
      .field("currentGroupName", currentGroupName)
      .field("url", redactedUrl(url))
      .secret("ageSecretKey", ageSecretKey)
      .field("lastUpdateDate", lastUpdateDate ? localIso(*lastUpdateDate) : QStringLiteral("null"))
      .field("autoUpdateDuration", static_cast<qint64>(autoUpdateDuration.count()))
      .field("subscriptionInfo", subscriptionInfo)
      .field("autoUpdate", autoUpdate)
      .field("selectedMap", dumpJsonText(writeStringMap(selectedMap)))
      .field("unfoldSet", unfoldSet)
      .field("extendType", extendType)
      .field("scriptId", scriptId)
      .field("matchTarget", matchTarget)
      .field("order", order)
      .field("overrides", overrides)
      .str();
}

std::optional<Profile> getProfile(const QList<Profile>& profiles, std::optional<qint64> id) {
  if (!id) return std::nullopt;
  for (const auto& p : profiles) {
    if (p.id == *id) return p;
  }
  return std::nullopt;
}

// The profile's own entry is skipped by id, so relabelling one already in the list does not clash
// with itself. The default label is handed over as the fallback for uniqueLabelFor.
Profile optimizeLabel(const QList<Profile>& profiles, const Profile& profile) {
  Profile out = profile;
  out.label = uniqueLabelFor(profile.label, profile.defaultLabel(), [&](const QString& candidate) {
    return std::any_of(profiles.begin(), profiles.end(),
                       [&](const Profile& p) { return p.id != profile.id && p.label == candidate; });
  });
  return out;
}

QString DisabledRule::toString() const {
  return TextForm("DisabledRule").field("profileId", profileId).field("ruleId", ruleId).str();
}

std::optional<SubscriptionInfo> subscriptionInfoFromStoredText(const QString& text) {
  return decodeOrRestoreDefault(
      QStringLiteral("subscription info"),
      [&]() -> std::optional<SubscriptionInfo> {
        // Parsing happens inside the callback, so malformed JSON is handled by
        // decodeOrRestoreDefault like any other decoding failure and ends in the nullopt fallback.
        return decodeSalvaging(QStringLiteral("subscription info"), parseJson(text), &SubscriptionInfo::fromJson);
      },
      []() -> std::optional<SubscriptionInfo> { return std::nullopt; });
}

Profile::Profile() = default;
Profile::Profile(const Profile&) = default;
Profile::Profile(Profile&&) noexcept = default;
Profile& Profile::operator=(const Profile&) = default;
Profile& Profile::operator=(Profile&&) noexcept = default;
Profile::~Profile() = default;

}  // namespace veldra
