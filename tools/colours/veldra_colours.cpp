// veldra-colours SEED [--style vivid|tinted|soft|monochrome] [--dark] [--json]
// veldra-colours --hct ARGB [--json]
//
// The first form prints every colour role of the kit's scheme grown from SEED
// as ARGB hex, in the scheme's field order; with --json as one object
//   {"seed": "0xFF6750A4", "style": "vivid", "brightness": "light",
//    "roles": {"primary": "0xFF6750A4", ...}}
// The second prints the HCT hue, chroma and tone of a colour.
// Colours are written 0xAARRGGBB, AARRGGBB, #AARRGGBB, or RRGGBB / #RRGGBB (opaque).

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "orvia_ui/hct/hct.h"
#include "orvia_ui/theme/seeded_color_scheme.h"

using namespace orvia;

namespace {

int usage() {
  std::fputs(
      "usage: veldra-colours SEED [--style vivid|tinted|soft|monochrome] [--dark] [--json]\n"
      "       veldra-colours --hct ARGB [--json]\n",
      stderr);
  return 2;
}

std::optional<std::uint32_t> parseArgb(std::string text) {
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) text = text.substr(2);
  else if (!text.empty() && text[0] == '#') text = text.substr(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  std::uint32_t v = std::uint32_t(std::stoul(text, nullptr, 16));
  if (text.size() == 6) v |= 0xFF000000u;
  return v;
}

std::string hex(std::uint32_t argb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", argb);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> seedText, hctText;
  std::string styleName = "vivid";
  bool dark = false, json = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") json = true;
    else if (a == "--dark") dark = true;
    else if (a == "--style" && i + 1 < args.size()) styleName = args[++i];
    else if (a == "--hct" && i + 1 < args.size()) hctText = args[++i];
    else if (a == "--help" || a == "-h") return usage(), 0;
    else if (a.rfind("--", 0) != 0 && !seedText) seedText = a;
    else return usage();
  }

  if (hctText) {
    if (seedText) return usage();
    const auto argb = parseArgb(*hctText);
    if (!argb) {
      std::fprintf(stderr, "veldra-colours: not a colour: %s\n", hctText->c_str());
      return 2;
    }
    const Hct h = Hct::fromInt(*argb);
    if (json) {
      nlohmann::ordered_json out;
      out["argb"] = hex(*argb);
      out["hue"] = h.hue();
      out["chroma"] = h.chroma();
      out["tone"] = h.tone();
      std::printf("%s\n", out.dump(2).c_str());
    } else {
      std::printf("hue %.4f chroma %.4f tone %.4f\n", h.hue(), h.chroma(), h.tone());
    }
    return 0;
  }

  if (!seedText) return usage();
  const auto seed = parseArgb(*seedText);
  if (!seed) {
    std::fprintf(stderr, "veldra-colours: not a colour: %s\n", seedText->c_str());
    return 2;
  }
  const auto style = colorStyleFromName(QString::fromStdString(styleName));
  if (!style) {
    std::fprintf(stderr, "veldra-colours: no such style: %s (vivid, tinted, soft, monochrome)\n", styleName.c_str());
    return 2;
  }
  const Brightness brightness = dark ? Brightness::dark : Brightness::light;
  const ColorScheme scheme = seededColorScheme(brightness, Color::fromArgb(*seed), *style);

  if (json) {
    nlohmann::ordered_json out;
    out["seed"] = hex(*seed);
    out["style"] = styleName;
    out["brightness"] = dark ? "dark" : "light";
    nlohmann::ordered_json roles = nlohmann::ordered_json::object();
    for (const auto& role : ColorScheme::roles()) roles[role.name] = hex((scheme.*role.field).toArgb());
    out["roles"] = roles;
    std::printf("%s\n", out.dump(2).c_str());
  } else {
    for (const auto& role : ColorScheme::roles())
      std::printf("%-24s %s\n", role.name, hex((scheme.*role.field).toArgb()).c_str());
  }
  return 0;
}
