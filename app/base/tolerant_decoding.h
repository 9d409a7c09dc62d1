#pragma once
// Tolerant reading of stored JSON. `decodeSalvaging` runs a record's strict decoder and,
// when it fails, keeps every value the decoder accepts as part of the object rebuilt so
// far, drops the rest and logs the dropped paths once. `decodeOrRestoreDefault` falls
// back to a default with one log line. Decoders that read tolerantly themselves stay
// quiet while an outer salvage probes them (the probing depth is per thread).

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

#include "base/json.h"
#include "base/common_print.h"

namespace veldra {

namespace tolerant {
// Raises the calling thread's probing depth while alive.
class Probing {
 public:
  Probing();
  ~Probing();
  Probing(const Probing&) = delete;
  Probing& operator=(const Probing&) = delete;
};
int probingDepth();
// Logs the warning at probing depth 0 only.
void logDiscarded(const QString& message);
// The part of `object` that `accepts` takes; the paths of dropped values are appended. With
// `isolate`, an entry of a container that decodes when empty is probed without its siblings,
// which keeps a salvage linear; without it, every probe holds the document rebuilt so far.
Json salvageEntries(const Json& object, const std::function<bool(const Json&)>& accepts, QStringList& dropped,
                    bool isolate);
}  // namespace tolerant

template <typename Decode>
auto decodeSalvaging(const QString& label, const Json& json, Decode decode)
    -> std::invoke_result_t<Decode&, const Json&> {
  std::exception_ptr first;
  try {
    return decode(json);
  } catch (...) {
    first = std::current_exception();
  }
  const auto accepts = [&decode](const Json& candidate) {
    try {
      decode(candidate);
      return true;
    } catch (...) {
      return false;
    }
  };
  QStringList dropped;
  Json salvaged;
  std::optional<std::invoke_result_t<Decode&, const Json&>> result;
  {
    tolerant::Probing probing;
    if (json.is_object()) {
      salvaged = tolerant::salvageEntries(json, accepts, dropped, true);
      try {
        result.emplace(decode(salvaged));
      } catch (...) {
        // The entries hold together (one allowed only beside another, say): salvage again
        // with every probe inside the document rebuilt so far.
        dropped.clear();
        salvaged = tolerant::salvageEntries(json, accepts, dropped, false);
      }
    } else {
      salvaged = Json::object();
    }
  }
  tolerant::logDiscarded("Discarded damaged " + label + " values " + dropped.join(", ") + ": " + compactError(first));
  if (result) return std::move(*result);
  tolerant::Probing probing;
  return decode(salvaged);
}

template <typename Decode, typename Fallback>
auto decodeOrRestoreDefault(const QString& label, Decode decode, Fallback fallback) -> decltype(decode()) {
  try {
    return decode();
  } catch (const std::exception& e) {
    tolerant::logDiscarded("Discarded damaged " + label + " and restored defaults: " + compactError(e));
  } catch (...) {
    tolerant::logDiscarded("Discarded damaged " + label + " and restored defaults: " +
                           compactError(std::current_exception()));
  }
  return fallback();
}

}  // namespace veldra
