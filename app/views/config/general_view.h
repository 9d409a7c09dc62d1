#pragma once
// The "System settings" screen: start-up and background switches, the entries to the added
// rules and on-demand screens, TUN, the inbound side (ports, LAN access, the external
// controller with its secret, inbound authentication), the core restart row and "About".
// Each row writes its own store at once; the inbound section is built again when the
// controller is opened or closed or authentication is turned on or off.
#include <QWidget>

#include "lifetime/lifetime.h"
#include "models/network_props.h"
#include "state/container/provider.h"

namespace veldra {

class ListItem;
class Scaffold;
struct ScaffoldConfig;

// The settings row that opens the screen.
ListItem* SettingsGeneralItem(state::Container& container);

// Turning authentication on for the first time fills in a random user name (8) and password
// (16); turning it off keeps both.
NetworkProps withAuthenticationEnabled(NetworkProps props, bool enable);

class GeneralView : public QWidget {
 public:
  explicit GeneralView(state::Container& container, QWidget* parent = nullptr);
  Scaffold* scaffold() const { return scaffold_; }
  QWidget* inbound() const { return inbound_; }
  int inboundBuilds() const { return inboundBuilds_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ScaffoldConfig build();
  QWidget* buildInbound();
  void rebuildInbound();

  state::Container& container_;
  Scaffold* scaffold_ = nullptr;
  QWidget* inboundSlot_ = nullptr;
  QWidget* inbound_ = nullptr;
  int inboundBuilds_ = 0;
  Lifetime lifetime_;
};

}  // namespace veldra
