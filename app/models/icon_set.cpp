/*
 * Parses icon set files, stores icon lists as JSON text and finds icons that suit a name. Matching
 * runs in steps: matchIconNames() scores names by position, scoredBy() attaches the icons, and
 * rankIconMatches() removes repeated URLs, sorts and cuts the list. scoreFor() joins the first two
 * steps for one list of icons.
 */
#include "models/icon_set.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

#include "base/text_utils.h"
#include "models/record_json.h"

namespace veldra {

QString IconSetIcon::label() const {
  // "my_icon.png" becomes "my icon". The name must be set before the first call, as the text is
  // computed once.
  return labelCache.get([this] { return fileStem(name).replace('_', ' '); });
}

IconSetIcon IconSetIcon::fromJson(const Json& j) {
  JsonIn in(j);
  IconSetIcon icon;
  icon.name = in.req<QString>("name");
  icon.url = in.req<QString>("url");
  return icon;
}

Json IconSetIcon::toJson() const {
  Json j = Json::object();
  j["name"] = name;
  j["url"] = url;
  return j;
}

// Unusable entries are skipped one by one; the whole text is refused only when it is not JSON, has
// no icon array or yields no usable icon.
ParsedIconSet parseIconSet(const QString& text) {
  Json root;
  try {
    root = parseJson(text);
  } catch (const JsonError& e) {
    throw IconSetFormatError(e.what());
  }
  if (!root.is_object() || !root.contains("icons") || !root["icons"].is_array()) {
    throw IconSetFormatError("Not an icon set");
  }
  ParsedIconSet out;
  QSet<QString> seen;
  for (const Json& item : root["icons"]) {
    if (!item.is_object()) continue;
    auto urlIt = item.find("url");
    if (urlIt == item.end() || !urlIt->is_string()) continue;
    const QString urlText = QString::fromStdString(urlIt->get<std::string>());
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid()) continue;
    const QString scheme = url.scheme().toLower();
    // Relative paths fail here for lack of a scheme, and "file:" URLs for having another one.
    if ((scheme != "http" && scheme != "https") || url.host().isEmpty()) continue;
    // Compares the text as written, so two spellings of one address stay two icons.
    if (seen.contains(urlText)) continue;
    seen.insert(urlText);
    QString name;
    auto nameIt = item.find("name");
    if (nameIt != item.end() && nameIt->is_string()) name = QString::fromStdString(nameIt->get<std::string>()).trimmed();
    if (name.isEmpty()) name = urlFileName(urlText);
    out.icons.push_back(IconSetIcon{name, urlText});
  }
  if (out.icons.empty()) throw IconSetFormatError("An icon set without icons");
  auto nameIt = root.find("name");
  if (nameIt != root.end() && nameIt->is_string()) out.name = QString::fromStdString(nameIt->get<std::string>()).trimmed();
  return out;
}

QString iconsToJsonText(const std::vector<IconSetIcon>& icons) { return dumpJsonText(toJsonValue(icons)); }

// Unlike parseIconSet(), this does not filter entries, and a JsonError from the parser passes
// through unchanged.
std::vector<IconSetIcon> iconsFromJsonText(const QString& text) {
  return JsonValue<std::vector<IconSetIcon>>::read(parseJson(text));
}

// "Hong-Kong 01" becomes "hongkong01". A name without Latin letters or digits becomes empty and
// matches nothing.
QString compactIconName(const QString& name) {
  static const QRegularExpression outside(QStringLiteral("[^a-z0-9]"));
  return name.toLower().remove(outside);
}

// Scores 3 for equal names, 2 when the icon name lies within the target and 1 for the reverse. For
// target "Netflix HK", "Netflix.png" scores 2 and "NetflixHK_alt.png" 1; "HK.png" is left out,
// because a contained text needs three characters.
std::vector<IconNameMatch> matchIconNames(const std::vector<QString>& names, const QString& target) {
  const QString t = compactIconName(target);
  std::vector<IconNameMatch> out;
  if (t.isEmpty()) return out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const QString n = compactIconName(fileStem(names[i]));
    int score = 0;
    if (n.isEmpty()) continue;
    if (n == t) {
      score = 3;
    } else if (n.size() >= 3 && t.contains(n)) {
      score = 2;
    } else if (t.size() >= 3 && n.contains(t)) {
      score = 1;
    } else {
      continue;
    }
    out.push_back({i, n.size(), score});
  }
  return out;
}

std::vector<IconMatch> scoredBy(const std::vector<IconSetIcon>& icons, const std::vector<IconNameMatch>& matches) {
  std::vector<IconMatch> out;
  out.reserve(matches.size());
  // The matches must come from the same list in the same order; an index past its end throws.
  for (const auto& m : matches) out.push_back({icons.at(m.index), m.length, m.score});
  return out;
}

std::vector<IconMatch> scoreFor(const std::vector<IconSetIcon>& icons, const QString& target) {
  std::vector<QString> names;
  names.reserve(icons.size());
  for (const auto& icon : icons) names.push_back(icon.name);
  return scoredBy(icons, matchIconNames(names, target));
}

std::vector<IconSetIcon> rankIconMatches(const std::vector<IconMatch>& records) {
  std::vector<IconMatch> distinct;
  QSet<QString> seen;
  // Runs before the sort, so the first record of a URL stays even if a later one scores higher.
  for (const auto& r : records) {
    if (seen.contains(r.icon.url)) continue;
    seen.insert(r.icon.url);
    distinct.push_back(r);
  }
  std::stable_sort(distinct.begin(), distinct.end(), [](const IconMatch& a, const IconMatch& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.length < b.length;
  });
  std::vector<IconSetIcon> out;
  for (std::size_t i = 0; i < distinct.size() && i < 24; ++i) out.push_back(distinct[i].icon);
  return out;
}

}  // namespace veldra
