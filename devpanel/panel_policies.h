#pragma once
// What the program's panel and the tests' panel do differently, handed to one set of handlers:
// the time, the e-mail codes, the new ids and what a new store holds. The program's are the
// defaults; the tests pass fixed ones, so that their answers repeat run after run.

#include <cstdint>
#include <functional>
#include <string>

#include "panel_store.h"

namespace veldra::devpanel {

struct DevPanelOptions;

// Seconds since the epoch.
using PanelClock = std::function<int64_t()>;
// A new six-digit e-mail code.
using CodeSource = std::function<std::string()>;

struct IdSource {
  // The number of an order made at `now`, the `count`th since the panel started.
  std::function<std::string(int64_t now, int count)> tradeNo;
  // A new invitation code of an account that holds `held` codes.
  std::function<std::string(std::size_t held)> inviteCode;
  // The Authorization value of a new session of the account.
  std::function<std::string(const Account& account)> session;
};

// Fills a store: on every start, over whatever the store already holds.
using PanelSeed = std::function<void(PanelStore& store, const DevPanelOptions& options)>;

int64_t systemClock();
std::string randomEmailCode();
// The panel's forms: trade numbers of the UTC time and random digits, random hex codes and
// sessions.
IdSource randomIds();
// The demo account and the shop (see seedDemo).
void seedDemoStore(PanelStore& store, const DevPanelOptions& options);

}  // namespace veldra::devpanel
