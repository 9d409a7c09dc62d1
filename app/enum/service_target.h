/*
 * Describes the checked services through parallel lists: wire id, enumerator name, display label
 * and icon name. The label and icon lists are indexed by the enumerator, so a new service needs an
 * entry at the same place in each list.
 */
#pragma once
#include "base/enum_table.h"

namespace veldra {

// The built-in services whose reachability the dashboard checks; the wire id is what the
// core and the stored settings know them by.
enum class ServiceTarget { google, github, youtube, chatgpt, claude, gemini, netflix, disneyPlus, primeVideo, spotify, tiktok, discord, bilibili };

template <>
struct EnumNames<ServiceTarget> {
  // These are the wire ids, so changing a text here would stop stored settings from matching. They
  // differ from `names` for disneyPlus ("disney-plus") and primeVideo ("prime-video").
  static constexpr std::array<std::pair<ServiceTarget, std::string_view>, 13> table{{
      {ServiceTarget::google, "google"},
      {ServiceTarget::github, "github"},
      {ServiceTarget::youtube, "youtube"},
      {ServiceTarget::chatgpt, "chatgpt"},
      {ServiceTarget::claude, "claude"},
      {ServiceTarget::gemini, "gemini"},
      {ServiceTarget::netflix, "netflix"},
      {ServiceTarget::disneyPlus, "disney-plus"},
      {ServiceTarget::primeVideo, "prime-video"},
      {ServiceTarget::spotify, "spotify"},
      {ServiceTarget::tiktok, "tiktok"},
      {ServiceTarget::discord, "discord"},
      {ServiceTarget::bilibili, "bilibili"},
  }};
  static constexpr std::array<std::string_view, 13> names{"google", "github", "youtube", "chatgpt", "claude", "gemini", "netflix",
                                                          "disneyPlus", "primeVideo", "spotify", "tiktok", "discord", "bilibili"};
};

// The labels are fixed texts and do not pass through the translations.
constexpr std::string_view serviceTargetLabel(ServiceTarget t) {
  constexpr std::array<std::string_view, 13> labels{"Google", "GitHub", "YouTube", "ChatGPT", "Claude", "Gemini", "Netflix",
                                                    "Disney+", "Prime Video", "Spotify", "TikTok", "Discord", "Bilibili"};
  return labels[enumIndex(t)];
}

// The icon name is a third spelling and cannot be derived from the wire id: disneyPlus gives
// "disneyplus", and chatgpt gives "openai", hence the path "assets/images/services/openai.svg".
constexpr std::string_view serviceTargetIconName(ServiceTarget t) {
  constexpr std::array<std::string_view, 13> icons{"google", "github", "youtube", "openai", "anthropic", "gemini", "netflix",
                                                   "disneyplus", "primevideo", "spotify", "tiktok", "discord", "bilibili"};
  return icons[enumIndex(t)];
}

// "assets/images/services/<icon>.svg"
inline QString serviceTargetIconAsset(ServiceTarget t) {
  const auto name = serviceTargetIconName(t);
  return QStringLiteral("assets/images/services/") + QString::fromLatin1(name.data(), qsizetype(name.size())) +
         QStringLiteral(".svg");
}

}  // namespace veldra
