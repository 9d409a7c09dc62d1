#pragma once
// The input of building the proxies page's groups from the core's proxy list.

#include <QString>

#include "base/text_form.h"
#include "enum/proxies_sort_type.h"
#include "models/core_messages.h"
#include "models/group.h"

namespace veldra {

struct ComputeGroupsState {
  ProxiesData proxiesData;
  ProxiesSortType sortType = ProxiesSortType::none;
  DelayMap delayMap;
  SelectedMap selectedMap;
  QString defaultTestUrl;
  bool operator==(const ComputeGroupsState&) const = default;
  QString toString() const {
    return TextForm("ComputeGroupsState")
        .field("proxiesData", proxiesData)
        .field("sortType", sortType)
        .field("delayMap", delayMap.size())
        .field("selectedMap", selectedMap.size())
        .field("defaultTestUrl", defaultTestUrl)
        .str();
  }
};

}  // namespace veldra
