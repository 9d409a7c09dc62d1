#include "models/traffic.h"

#include <cmath>

namespace veldra {

namespace {
Json numberJson(double v) {
  // Integral amounts go back out as JSON integers, as they came in.
  if (std::trunc(v) == v && std::fabs(v) < 9007199254740992.0) return static_cast<qint64>(v);
  return v;
}
}  // namespace

Traffic Traffic::fromJson(const Json& j) {
  JsonIn in(j);
  Traffic t;
  t.up = in.opt<double>("up", 0);
  t.down = in.opt<double>("down", 0);
  return t;
}

Json Traffic::toJson() const {
  Json j = Json::object();
  j["up"] = numberJson(up);
  j["down"] = numberJson(down);
  return j;
}

}  // namespace veldra
