#pragma once
// The sidebar's "Contact support" entry: shown off the mobile layout when the account page is
// among the items and a panel controller exists; selected while a support page of that
// controller lies over the shown page (or a request for it waits a frame); and, while the shown
// page has an open desktop form, any touch of the sidebar closes that form instead.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "lifetime/lifetime.h"
#include "enum/page_label.h"
#include "models/selector_state.h"
#include "state/container/provider.h"

namespace veldra {
class ZAvedoController;
}

namespace veldra::shell {

class SidebarSupport {
 public:
  SidebarSupport(state::Container& container, QWidget* host, std::function<void()> changed);
  ~SidebarSupport();

  bool entryExists(const NavigationState& state) const;
  // The destination shown as selected.
  int selectedIndex(const NavigationState& state) const;
  // Handles a touch of destination `index`; false when the caller selects the item itself.
  bool select(int index, const NavigationState& state);
  bool pending() const { return pending_.has_value(); }

 private:
  void openSupport();

  struct Pending {
    PageLabel label;
    int token = 0;
  };
  state::Container& container_;
  QPointer<QWidget> host_;
  std::function<void()> changed_;
  std::shared_ptr<ZAvedoController> controller_;
  std::optional<Pending> pending_;
  int nextToken_ = 0;
  Lifetime lifetime_;
};

}  // namespace veldra::shell
