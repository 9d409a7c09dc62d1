#pragma once
// How the application looks: the theme (with its text scale), the saved window geometry
// and the proxies-page style.

#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

#include "base/enum_table.h"
#include "base/json.h"
#include "models/shared_enums.h"

namespace veldra {

enum class ThemeMode { system, light, dark };
template <>
struct EnumNames<ThemeMode> {
  static constexpr std::array<std::pair<ThemeMode, std::string_view>, 3> table{{
      {ThemeMode::system, "system"},
      {ThemeMode::light, "light"},
      {ThemeMode::dark, "dark"},
  }};
};

enum class ColorStyle { vivid, tinted, soft, monochrome };
template <>
struct EnumNames<ColorStyle> {
  static constexpr std::array<std::pair<ColorStyle, std::string_view>, 4> table{{
      {ColorStyle::vivid, "vivid"},
      {ColorStyle::tinted, "tinted"},
      {ColorStyle::soft, "soft"},
      {ColorStyle::monochrome, "monochrome"},
  }};
};

struct TextScale {
  bool enable = false;
  double scale = 1.0;

  bool operator==(const TextScale&) const = default;
  static TextScale fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

inline constexpr qint64 kDefaultPrimaryColor = 0xFF007AFF;
std::vector<qint64> defaultPrimaryColors();

struct ThemeProps {
  // The default theme has the default seed; a stored theme without one follows the system.
  std::optional<qint64> primaryColor = kDefaultPrimaryColor;
  std::vector<qint64> primaryColors = defaultPrimaryColors();
  ThemeMode themeMode = ThemeMode::system;
  ColorStyle colorStyle = ColorStyle::vivid;
  bool pureBlack = false;
  bool sidebarBlur = false;
  LiquidGlassMode liquidGlass = LiquidGlassMode::ultra;
  TextScale textScale;
  std::optional<QString> fontFamily;

  bool operator==(const ThemeProps&) const = default;
  static ThemeProps fromJson(const Json& json);
  // Null gives the default theme; a map is salvaged under "theme settings".
  static ThemeProps safeFromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

struct WindowProps {
  double width = 0.0;
  double height = 0.0;
  std::optional<double> top;
  std::optional<double> left;
  std::optional<double> scale;

  bool operator==(const WindowProps&) const = default;
  // Null gives no saved geometry.
  static WindowProps fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
  // The saved size, none when width or height is not above 0.
  std::optional<QSizeF> savedSize() const;
  // The saved size, else 864 x 650.
  QSizeF size() const;
};

struct ProxiesStyleProps {
  ProxiesType type = ProxiesType::list;
  ProxiesSortType sortType = ProxiesSortType::none;
  ProxiesLayout layout = ProxiesLayout::standard;
  ProxiesIconStyle iconStyle = ProxiesIconStyle::filled;
  ProxyCardType cardType = ProxyCardType::standard;

  bool operator==(const ProxiesStyleProps&) const = default;
  // Null gives the default style.
  static ProxiesStyleProps fromJson(const Json& json);
  Json toJson() const;
  QString toString() const;
};

}  // namespace veldra
