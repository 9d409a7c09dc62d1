// The families fontconfig knows, by their English name where they have one.
#include <fontconfig/fontconfig.h>

#include <memory>
#include <system_error>

#include "system/font_families_platform.h"

namespace veldra::platform {

namespace {
bool isEnglish(const FcChar8* lang) {
  return FcStrCmpIgnoreCase(lang, reinterpret_cast<const FcChar8*>("en")) == 0 ||
         FcStrCmpIgnoreCase(lang, reinterpret_cast<const FcChar8*>("en-us")) == 0;
}
}  // namespace

std::vector<std::string> systemFontFamilyNames() {
  // This loads a configuration of our own, not fontconfig's shared current one, so it is ours to
  // destroy. The later unique_ptrs are released before it, in reverse order.
  std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
  if (!config) throw std::system_error(std::make_error_code(std::errc::io_error), "FcInitLoadConfigAndFonts");
  std::unique_ptr<FcPattern, void (*)(FcPattern*)> pattern(FcPatternCreate(), FcPatternDestroy);
  // FcFontList fills in only the properties named here; without FC_FAMILYLANG no name could be
  // recognised as English.
  std::unique_ptr<FcObjectSet, void (*)(FcObjectSet*)> objects(FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr),
                                                               FcObjectSetDestroy);
  if (!pattern || !objects) throw std::system_error(std::make_error_code(std::errc::not_enough_memory), "FcPatternCreate");
  std::unique_ptr<FcFontSet, void (*)(FcFontSet*)> fonts(FcFontList(config.get(), pattern.get(), objects.get()),
                                                          FcFontSetDestroy);
  if (!fonts) throw std::system_error(std::make_error_code(std::errc::io_error), "FcFontList");
  std::vector<std::string> names;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcChar8* first = nullptr;
    FcChar8* english = nullptr;
    // Name n and language n of a pattern belong together. For a font listing a Japanese name and
    // then an English one, n = 0 sets first, n = 1 sets english and the loop ends. Running out of
    // names ends it too.
    for (int n = 0; !english; ++n) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(font, FC_FAMILY, n, &family) != FcResultMatch) break;
      if (!first) first = family;
      FcChar8* lang = nullptr;
      if (FcPatternGetString(font, FC_FAMILYLANG, n, &lang) == FcResultMatch && isEnglish(lang)) english = family;
    }
    // The chosen pointer belongs to the font set, so the text is copied while fonts is alive. A
    // font without any family name adds nothing.
    if (FcChar8* chosen = english ? english : first) names.emplace_back(reinterpret_cast<const char*>(chosen));
  }
  return names;
}

}  // namespace veldra::platform
