#include "base/tolerant_decoding.h"

namespace veldra::tolerant {
namespace {

thread_local int depth = 0;

std::optional<Json> salvage(const Json& value, const std::function<bool(const Json&)>& accepts, QStringList& dropped,
                            const QString& path);

Json salvageItems(const Json& list, const std::function<bool(const Json&)>& accepts, QStringList& dropped,
                  const QString& path) {
  Json result = Json::array();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const QString itemPath = path + "[" + QString::number(i) + "]";
    const auto itemAccepts = [&](const Json& candidate) {
      Json trial = result;
      trial.push_back(candidate);
      return accepts(trial);
    };
    if (auto kept = salvage(list[i], itemAccepts, dropped, itemPath)) result.push_back(std::move(*kept));
  }
  return result;
}

std::optional<Json> salvage(const Json& value, const std::function<bool(const Json&)>& accepts, QStringList& dropped,
                            const QString& path) {
  if (accepts(value)) return value;
  QStringList inner;
  std::optional<Json> partial;
  if (value.is_object()) {
    partial = salvageEntries(value, accepts, inner, path);
  } else if (value.is_array()) {
    partial = salvageItems(value, accepts, inner, path);
  }
  if (partial && !partial->empty() && accepts(*partial)) {
    dropped << inner;
    return partial;
  }
  dropped << path;
  return std::nullopt;
}

}  // namespace

Probing::Probing() { ++depth; }
Probing::~Probing() { --depth; }
int probingDepth() { return depth; }

void logDiscarded(const QString& message) {
  if (depth == 0) logWarning(message);
}

Json salvageEntries(const Json& object, const std::function<bool(const Json&)>& accepts, QStringList& dropped,
                    const QString& path) {
  Json result = Json::object();
  for (const auto& [key, value] : object.items()) {
    const QString name = QString::fromStdString(key);
    const QString entryPath = path.isEmpty() ? name : path + "." + name;
    const auto entryAccepts = [&](const Json& candidate) {
      Json trial = result;
      trial[key] = candidate;
      return accepts(trial);
    };
    if (auto kept = salvage(value, entryAccepts, dropped, entryPath)) result[key] = std::move(*kept);
  }
  return result;
}

}  // namespace veldra::tolerant
