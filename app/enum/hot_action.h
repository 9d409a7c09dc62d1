#pragma once
#include "base/enum_table.h"

namespace veldra {

// Actions a hotkey can trigger.
enum class HotAction { start, view, mode, proxy, tun, ruleMode, globalMode, directMode, delayTest, updateProfiles, copyEnv, exit };

template <>
struct EnumNames<HotAction> {
  static constexpr std::array<std::pair<HotAction, std::string_view>, 12> table{{
      {HotAction::start, "start"},
      {HotAction::view, "view"},
      {HotAction::mode, "mode"},
      {HotAction::proxy, "proxy"},
      {HotAction::tun, "tun"},
      {HotAction::ruleMode, "ruleMode"},
      {HotAction::globalMode, "globalMode"},
      {HotAction::directMode, "directMode"},
      {HotAction::delayTest, "delayTest"},
      {HotAction::updateProfiles, "updateProfiles"},
      {HotAction::copyEnv, "copyEnv"},
      {HotAction::exit, "exit"},
  }};
};

}  // namespace veldra
