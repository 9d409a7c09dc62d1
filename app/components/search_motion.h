#pragma once
// The single timeline of the bar search: the value is the time since the current move began,
// and a pure function maps it to a frame of eighteen channels that every animated bar item
// reads. The growth channel is a spring; every other channel interpolates from the move's
// start frame over a fixed interval, so a move started mid-way blends from where it stood.
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "orvia_ui/runtime/frame_clock.h"
#include "lifetime/lifetime.h"
#include "orvia_ui/runtime/physics.h"

namespace veldra {

struct SearchFrame {
  double growth = 0, travel = 0, barLayer = 0, title = 1, actions = 1, sides = 0, fieldContent = 0, glyph = 1,
         actionSwell = 0, leading = 1, home = 0, swell = 0, lead = 1, fieldGlyph = 0, fieldLift = 0, shift = 0,
         swellScale = 1, sideScale = 1;
  bool operator==(const SearchFrame&) const = default;
  static SearchFrame closed() { return {}; }
  static SearchFrame open();
};

enum class SearchReturn { group, morph, droplet, pinch };

struct SearchSprings {
  static orvia::SpringDescription search() { return {1, 390, 29.622626487197245}; }
  static orvia::SpringDescription close() { return {1, 600, 36.742346141747674}; }
  static orvia::SpringDescription morph() { return {1, 241, 23.907229032240437}; }
  static orvia::SpringDescription droplet() { return {1, 165, 20.55237212586421}; }
};

struct SearchMove {
  bool opening = false;
  SearchReturn kind = SearchReturn::group;
  SearchFrame start;
  std::shared_ptr<const orvia::SpringSimulation> growthSpring;
  double growthDelay = 0;

  double length() const;
  SearchFrame at(double t) const;
  double growthAt(double t) const;
  double growthVelocityAt(double t) const;
  bool growthSettledAt(double t) const;
  bool isDoneAt(double t) const;
};

// The blur of a piece that fades in by `x`: 6 at nothing shown, none once fully in.
double blurInSigma(double x);

class SearchMotion {
 public:
  // Without a clock the motion only jumps (tests of the timeline drive `setTime`).
  explicit SearchMotion(orvia::FrameClock* clock);
  ~SearchMotion();

  void moveTo(bool opening, SearchReturn kind);
  void jumpTo(bool opening);
  const SearchFrame& frame() const;
  const SearchMove& move() const { return move_; }
  double time() const { return time_; }
  bool isAnimating() const;
  // Called on every new time (each frame) and when a move starts or jumps.
  Subscription listen(std::function<void()> listener) { return listeners_.listen(std::move(listener)); }
  // Called when the motion comes to rest.
  Subscription listenStopped(std::function<void()> listener) { return stopped_.listen(std::move(listener)); }
  // The elapsed time of the current move (tests step the timeline with it).
  void setTime(double seconds);

 private:
  void tick(orvia::Duration elapsed);
  SearchMove move_;
  double time_ = 0;
  bool running_ = false;
  mutable std::optional<SearchFrame> cached_;
  mutable double cachedAt_ = -1;
  mutable int cachedMove_ = -1;
  std::unique_ptr<orvia::Ticker> ticker_;
  Listeners<> listeners_;
  Listeners<> stopped_;
  int moves_ = 0;
};

}  // namespace veldra
