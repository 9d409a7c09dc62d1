#pragma once
// Icon sets: named lists of icon images added from a URL, the accepted file format, and
// the name matching that proposes icons for a proxy group.

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/search.h"
#include "base/text_form.h"

namespace veldra {

// A file that is not an icon set ("Not an icon set", "An icon set without icons", or the
// JSON decoder's message).
class IconSetFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct IconSetIcon {
  IconSetIcon() = default;
  IconSetIcon(QString name_, QString url_) : name(std::move(name_)), url(std::move(url_)) {}

  QString name;
  QString url;
  bool operator==(const IconSetIcon&) const = default;

  // The name without its last extension, "_" shown as blanks; computed once per icon.
  QString label() const;

  static IconSetIcon fromJson(const Json& j);
  Json toJson() const;
  QString toString() const { return TextForm("IconSetIcon").field("name", name).field("url", url).str(); }

  CachedText labelCache;  // no part of equality
};

struct IconSet {
  qint64 id = 0;
  QString name;
  QString url;
  std::vector<IconSetIcon> icons;
  std::optional<QDateTime> lastUpdateTime;
  std::optional<qint64> order;
  bool operator==(const IconSet&) const = default;

  QString cover() const { return icons.empty() ? QString() : icons.front().url; }
  QString updatingKey() const { return QStringLiteral("icon_set_") + QString::number(id); }
};

struct ParsedIconSet {
  std::vector<IconSetIcon> icons;
  QString name;
};
ParsedIconSet parseIconSet(const QString& text);

// The database's stored icon list: a JSON array of {"name", "url"}.
QString iconsToJsonText(const std::vector<IconSetIcon>& icons);
std::vector<IconSetIcon> iconsFromJsonText(const QString& text);

struct IconNameMatch {
  std::size_t index = 0;
  qsizetype length = 0;
  int score = 0;
  bool operator==(const IconNameMatch&) const = default;
};
struct IconMatch {
  IconSetIcon icon;
  qsizetype length = 0;
  int score = 0;
  bool operator==(const IconMatch&) const = default;
};

// Lower case with everything outside a-z and 0-9 removed.
QString compactIconName(const QString& name);
std::vector<IconNameMatch> matchIconNames(const std::vector<QString>& names, const QString& target);
std::vector<IconMatch> scoredBy(const std::vector<IconSetIcon>& icons, const std::vector<IconNameMatch>& matches);
std::vector<IconMatch> scoreFor(const std::vector<IconSetIcon>& icons, const QString& target);
// Distinct URLs (first wins), higher score then shorter name first (stable), at most 24.
std::vector<IconSetIcon> rankIconMatches(const std::vector<IconMatch>& records);

}  // namespace veldra
