#include "base/tolerant_decoding.h"

namespace veldra::tolerant {
namespace {

thread_local int depth = 0;

// Builds the whole trial document around a candidate placed where the probed value sits.
using Embed = std::function<Json(Json)>;

// Siblings are probed in runs, and a run the decoder refuses is halved until its damaged
// entries are found. A run grows while runs pass and shrinks when one fails, so that sparse
// damage costs few probes and dense damage few halvings.
constexpr std::size_t kFirstRun = 16;
constexpr std::size_t kLongestRun = 4096;

struct Salvager {
  const std::function<bool(const Json&)>& accepts;
  // Probe entries apart from their siblings (in a container that decodes when empty), so that
  // a probe costs the candidate's size, not the document's.
  bool isolate;

  bool passes(const Embed& embed, Json candidate) const { return accepts(embed(std::move(candidate))); }

  std::optional<Json> salvage(const Json& value, const Embed& embed, QStringList& dropped, const QString& path,
                              bool knownRefused) const {
    if (!knownRefused && passes(embed, value)) return value;
    QStringList inner;
    std::optional<Json> partial;
    if (value.is_object() || value.is_array()) partial = container(value, embed, inner, path);
    if (partial && !partial->empty() && passes(embed, *partial)) {
      dropped << inner;
      return partial;
    }
    dropped << path;
    return std::nullopt;
  }

  Json container(const Json& value, const Embed& embed, QStringList& dropped, const QString& path) const {
    const Json empty = value.is_object() ? Json::object() : Json::array();
    std::vector<std::pair<const JsonKey*, const Json*>> members;
    members.reserve(value.size());
    if (value.is_object()) {
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) members.emplace_back(&key, &member);
    } else {
      for (const Json& member : value) members.emplace_back(nullptr, &member);
    }
    const auto memberPath = [&](std::size_t i) {
      if (!members[i].first) return path + "[" + QString::number(i) + "]";
      const QString name = QString::fromStdString(*members[i].first);
      return path.isEmpty() ? name : path + "." + name;
    };
    const auto put = [](Json& into, const JsonKey* key, Json member) {
      if (key) {
        into.get_ref<Json::object_t&>().emplace_back(*key, std::move(member));
      } else {
        into.push_back(std::move(member));
      }
    };
    Json result = empty;
    // Salvages member i as placed into a copy of `base` (the result so far, or nothing).
    const auto salvageMember = [&](std::size_t i, const Json& base, bool knownRefused) {
      const Embed placed = [&](Json candidate) {
        Json trial = base;
        put(trial, members[i].first, std::move(candidate));
        return embed(std::move(trial));
      };
      if (auto kept = salvage(*members[i].second, placed, dropped, memberPath(i), knownRefused)) {
        put(result, members[i].first, std::move(*kept));
      }
    };
    // Member i as it stands, placed after the entries kept so far.
    const auto passesBeside = [&](std::size_t i) {
      Json trial = result;
      put(trial, members[i].first, *members[i].second);
      return passes(embed, std::move(trial));
    };
    if (!(isolate && passes(embed, empty))) {
      // The record needs its siblings (a required value, say): probe each entry in the
      // document rebuilt so far.
      for (std::size_t i = 0; i < members.size(); ++i) salvageMember(i, result, false);
      return result;
    }
    const std::function<bool(std::size_t, std::size_t, bool)> run = [&](std::size_t from, std::size_t to,
                                                                        bool knownRefused) {
      if (!knownRefused) {
        Json trial = empty;
        for (std::size_t i = from; i < to; ++i) put(trial, members[i].first, *members[i].second);
        if (passes(embed, std::move(trial))) {
          for (std::size_t i = from; i < to; ++i) put(result, members[i].first, *members[i].second);
          return true;
        }
      }
      if (to - from > 1) {
        // When the first half passes, the damage is in the second.
        const std::size_t middle = from + (to - from) / 2;
        run(middle, to, run(from, middle, false));
      } else {
        const std::size_t keptBefore = result.size();
        const qsizetype droppedBefore = dropped.size();
        salvageMember(from, empty, true);
        // Dropped whole on its own, yet perhaps kept beside the entries before it (a value
        // allowed only beside an earlier sibling): the rule is the document rebuilt so far.
        // One probe the size of those entries, for a value that is dropped anyway.
        if (result.size() == keptBefore && keptBefore > 0 && passesBeside(from)) {
          dropped.erase(dropped.begin() + droppedBefore, dropped.end());
          put(result, members[from].first, *members[from].second);
        }
      }
      return false;
    };
    std::size_t length = kFirstRun;
    for (std::size_t i = 0; i < members.size();) {
      const std::size_t to = std::min(members.size(), i + length);
      length = run(i, to, false) ? std::min(length * 2, kLongestRun) : std::max<std::size_t>(length / 2, 1);
      i = to;
    }
    return result;
  }
};

}  // namespace

Probing::Probing() {
  ++depth;
}
Probing::~Probing() {
  --depth;
}
int probingDepth() {
  return depth;
}

void logDiscarded(const QString& message) {
  if (depth == 0) logWarning(message);
}

Json salvageEntries(const Json& object, const std::function<bool(const Json&)>& accepts, QStringList& dropped,
                    bool isolate) {
  const Salvager salvager{accepts, isolate};
  return salvager.container(object, [](Json whole) { return whole; }, dropped, {});
}

}  // namespace veldra::tolerant
