/*
 * Reads and writes the stored appearance settings: theme, text scale, window geometry and the
 * style of the proxies view. The fromJson readers put defaults in place of missing members. Theme
 * reading also accepts two older forms, while toJson writes under the current keys, so an old
 * document is converted once it has been read and saved. Only ThemeProps has a salvaging entry
 * point here; an exception from the window or proxies reader goes straight to its caller.
 */
#include "models/theme_props.h"

#include "base/text_form.h"
#include "models/salvage.h"
#include "models/settings_json.h"

namespace veldra {

TextScale TextScale::fromJson(const Json& json) {
  JsonIn in(json);
  TextScale t;
  t.enable = in.opt<bool>("enable", false);
  t.scale = in.opt<double>("scale", 1.0);
  return t;
}

Json TextScale::toJson() const {
  Json j = Json::object();
  j["enable"] = enable;
  j["scale"] = static_cast<double>(scale);
  return j;
}

QString TextScale::toString() const {
  return TextForm("TextScale").field("enable", enable).field("scale", scale).str();
}

std::vector<qint64> defaultPrimaryColors() {
  // These values need more than a signed 32-bit integer: 0xFF007AFF is 4278221567.
  return {0xFF007AFF, 0xFFCB30E0, 0xFFFF2D55, 0xFFFF383C, 0xFFFF8D28, 0xFFFFCC00, 0xFF34C759, 0xFF8E8E93};
}

namespace {
// "colorStyle" when present (null: vivid); else the older "schemeVariant".
ColorStyle readColorStyle(const JsonIn& in) {
  // The presence of the newer key settles the matter, so a "schemeVariant" left in the same
  // document cannot override it.
  if (in.has("colorStyle")) return in.opt<ColorStyle>("colorStyle", ColorStyle::vivid);
  const Json* legacy = in.find("schemeVariant");
  if (legacy != nullptr && legacy->is_string()) {
    const std::string& v = legacy->get_ref<const std::string&>();
    if (v == "monochrome") return ColorStyle::monochrome;
    // Two older names share one style, so saving afterwards no longer tells them apart. An unknown
    // name, or a value that is not text, ends at vivid instead of failing.
    if (v == "tonalSpot" || v == "neutral") return ColorStyle::soft;
  }
  return ColorStyle::vivid;
}

// Older documents stored a boolean: true is standard glass, false none.
LiquidGlassMode readLiquidGlass(const JsonIn& in) {
  const Json* v = in.find("liquidGlass");
  // The boolean has to be caught before the enum reader below. Absent and true differ: a missing
  // member gives ultra, a stored true gives standard.
  if (v != nullptr && v->is_boolean()) return v->get<bool>() ? LiquidGlassMode::standard : LiquidGlassMode::none;
  return in.opt<LiquidGlassMode>("liquidGlass", LiquidGlassMode::ultra);
}
}  // namespace

ThemeProps ThemeProps::fromJson(const Json& json) {
  JsonIn in(json);
  ThemeProps t;
  t.primaryColor = maybeNumberInt(in, "primaryColor");
  // Assigned only when present, so a missing or null list keeps the struct's initial value, while
  // a stored empty list is taken as empty.
  if (const Json* v = in.find("primaryColors"); v != nullptr && !v->is_null()) {
    t.primaryColors = readMember("primaryColors", *v, numberIntList);
  }
  t.themeMode = in.opt<ThemeMode>("themeMode", ThemeMode::system);
  t.colorStyle = readColorStyle(in);
  t.pureBlack = in.opt<bool>("pureBlack", false);
  t.sidebarBlur = in.opt<bool>("sidebarBlur", false);
  t.liquidGlass = readLiquidGlass(in);
  t.textScale = in.opt<TextScale>("textScale", {});
  // The stored key differs from the member's name; toJson uses the same key, and the two must
  // change together or saved fonts are no longer found.
  t.fontFamily = in.maybe<QString>("systemFontFamily");
  return t;
}

ThemeProps ThemeProps::safeFromJson(const Json& json) {
  if (json.is_null()) return {};
  return salvageRead<ThemeProps>(QStringLiteral("theme settings"), json, &ThemeProps::fromJson);
}

Json ThemeProps::toJson() const {
  Json j = Json::object();
  // An unset colour is written as null, which maybeNumberInt reads back as unset.
  j["primaryColor"] = primaryColor ? Json(*primaryColor) : Json();
  j["primaryColors"] = intListJson(primaryColors);
  j["themeMode"] = toJsonValue(themeMode);
  j["colorStyle"] = toJsonValue(colorStyle);
  j["pureBlack"] = pureBlack;
  j["sidebarBlur"] = sidebarBlur;
  j["liquidGlass"] = toJsonValue(liquidGlass);
  j["textScale"] = textScale.toJson();
  j["systemFontFamily"] = toJsonValue(fontFamily);
  return j;
}

QString ThemeProps::toString() const {
  return TextForm("ThemeProps")
      .field("primaryColor", primaryColor)
      .field("primaryColors", primaryColors)
      .field("themeMode", themeMode)
      .field("colorStyle", colorStyle)
      .field("pureBlack", pureBlack)
      .field("sidebarBlur", sidebarBlur)
      .field("liquidGlass", liquidGlass)
      .field("textScale", textScale)
      .field("fontFamily", fontFamily)
      .str();
}

WindowProps WindowProps::fromJson(const Json& json) {
  if (json.is_null()) return {};
  JsonIn in(json);
  WindowProps w;
  // Zero stands for "no size stored" and is filtered out by savedSize().
  w.width = in.opt<double>("width", 0.0);
  w.height = in.opt<double>("height", 0.0);
  // The position is optional rather than zero by default, because 0 is a valid coordinate and must
  // stay distinct from "none stored".
  w.top = in.maybe<double>("top");
  w.left = in.maybe<double>("left");
  w.scale = in.maybe<double>("scale");
  return w;
}

Json WindowProps::toJson() const {
  Json j = Json::object();
  j["width"] = width;
  j["height"] = height;
  j["top"] = toJsonValue(top);
  j["left"] = toJsonValue(left);
  j["scale"] = toJsonValue(scale);
  return j;
}

QString WindowProps::toString() const {
  return TextForm("WindowProps")
      .field("width", width)
      .field("height", height)
      .field("top", top)
      .field("left", left)
      .field("scale", scale)
      .str();
}

std::optional<QSizeF> WindowProps::savedSize() const {
  // Both dimensions must be positive: width 900 with height 0 counts as no size, so size() returns
  // 864 x 650 as a pair and does not mix 900 with 650.
  if (width <= 0 || height <= 0) return std::nullopt;
  return QSizeF(width, height);
}

QSizeF WindowProps::size() const { return savedSize().value_or(QSizeF(864, 650)); }

ProxiesStyleProps ProxiesStyleProps::fromJson(const Json& json) {
  // Null gives the struct's own initial values, while an object with missing members takes the
  // fallbacks below. Keep the two sets equal, or an absent section and an empty one will behave
  // differently.
  if (json.is_null()) return {};
  JsonIn in(json);
  ProxiesStyleProps p;
  p.type = in.opt<ProxiesType>("type", ProxiesType::list);
  p.sortType = in.opt<ProxiesSortType>("sortType", ProxiesSortType::none);
  p.layout = in.opt<ProxiesLayout>("layout", ProxiesLayout::standard);
  p.iconStyle = in.opt<ProxiesIconStyle>("iconStyle", ProxiesIconStyle::filled);
  p.cardType = in.opt<ProxyCardType>("cardType", ProxyCardType::standard);
  return p;
}

Json ProxiesStyleProps::toJson() const {
  Json j = Json::object();
  // These keys must match the ones fromJson reads; a key renamed on one side only would send that
  // choice back to its default on the next load.
  j["type"] = toJsonValue(type);
  j["sortType"] = toJsonValue(sortType);
  j["layout"] = toJsonValue(layout);
  j["iconStyle"] = toJsonValue(iconStyle);
  j["cardType"] = toJsonValue(cardType);
  return j;
}

QString ProxiesStyleProps::toString() const {
  return TextForm("ProxiesStyleProps")
      .field("type", type)
      .field("sortType", sortType)
      .field("layout", layout)
      .field("iconStyle", iconStyle)
      .field("cardType", cardType)
      .str();
}

}  // namespace veldra
