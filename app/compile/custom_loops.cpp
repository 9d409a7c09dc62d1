/*
 * Finds loops in two settings: among groups that list one another, and among dial links that
 * combine with group membership. Group loops come either from strongly connected components or
 * from a depth-first search that returns one path. For dial links, DialerGraph turns links and
 * memberships into one directed graph over names. That graph answers what-if questions for a
 * single proxy, and DialLoops condenses it to judge all kept links at once. The payload builder at
 * the end uses DialLoops to decide which links the proxy definitions carry.
 */
#include "compile/custom_loops.h"

#include <algorithm>
#include <cstdint>

#include "base/common_print.h"

namespace veldra {

void MembersByName::set(const QString& name, QStringList list) {
  // The check has to come before the insert, or a new name would already be present and never be
  // listed.
  if (!members.contains(name)) names << name;
  members.insert(name, std::move(list));
}

MembersByName MembersByName::of(const QList<ProxyGroup>& groups) {
  MembersByName out;
  // A group without a member list is entered with an empty one, so it still counts as a known
  // name.
  for (const auto& g : groups) out.set(g.name, g.proxies.value_or(QStringList{}));
  return out;
}

DialLinks dialLinksOf(const QMap<QString, QString>& dialers) {
  DialLinks out;
  // QMap iterates by key, so the links come out sorted by proxy name.
  for (auto it = dialers.begin(); it != dialers.end(); ++it) out << qMakePair(it.key(), it.value());
  return out;
}

// Successors must be valid indices into adjacency. For {{1}, {0, 2}, {}} node 2 completes first,
// then nodes 0 and 1 together, giving {1, 0, 1}.
std::vector<int> componentsOf(const std::vector<std::vector<int>>& adjacency) {
  const int n = int(adjacency.size());
  std::vector<int> index(n, -1), low(n, 0), component(n, -1);
  std::vector<int> stack;
  int nextIndex = 0, nextComponent = 0;
  // The depth-first visits, kept on an explicit stack: deep chains must not exhaust a
  // worker's call stack. Successors are taken in list order, as a recursive visit would.
  struct Frame {
    int node;
    std::size_t next;
  };
  std::vector<Frame> frames;
  for (int root = 0; root < n; ++root) {
    if (index[root] >= 0) continue;
    frames.push_back({root, 0});
    index[root] = low[root] = nextIndex++;
    stack.push_back(root);
    while (!frames.empty()) {
      Frame& f = frames.back();
      // The node is copied and f.next advanced before any push, because growing frames can
      // invalidate f.
      const int v = f.node;
      if (f.next < adjacency[v].size()) {
        const int w = adjacency[v][f.next++];
        if (index[w] < 0) {
          index[w] = low[w] = nextIndex++;
          stack.push_back(w);
          frames.push_back({w, 0});
        } else if (component[w] < 0) {
          // Only a node still on the stack can share v's component. One that already has a
          // component number is finished and must not lower v's value.
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      // Nothing below v leads to an earlier open node, so v and everything above it on the stack
      // form one component.
      if (low[v] == index[v]) {
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          component[w] = nextComponent;
        } while (w != v);
        ++nextComponent;
      }
      frames.pop_back();
      if (!frames.empty()) {
        const int parent = frames.back().node;
        // This does what the return from a recursive call would do. If v has just closed its own
        // component, its low exceeds the parent's and changes nothing.
        low[parent] = std::min(low[parent], low[v]);
      }
    }
  }
  return component;
}

QSet<QString> namesOnLoops(const MembersByName& membersByName) {
  QHash<QString, int> number;
  for (int i = 0; i < membersByName.names.size(); ++i) number.insert(membersByName.names[i], i);
  std::vector<std::vector<int>> adjacency(membersByName.names.size());
  std::vector<bool> selfMember(membersByName.names.size(), false);
  for (int i = 0; i < membersByName.names.size(); ++i) {
    for (const auto& m : membersByName.members.value(membersByName.names[i])) {
      auto it = number.constFind(m);
      // Members that are not group names have no node and cannot be part of a group loop.
      if (it == number.constEnd()) continue;
      adjacency[i].push_back(*it);
      // A group listing itself is a component of size one, so size alone would miss it.
      if (*it == i) selfMember[i] = true;
    }
  }
  const auto component = componentsOf(adjacency);
  std::vector<int> sizes(adjacency.size() + 1, 0);
  for (int c : component) ++sizes[c];
  QSet<QString> out;
  for (int i = 0; i < int(component.size()); ++i)
    if (sizes[component[i]] > 1 || selfMember[i]) out.insert(membersByName.names[i]);
  return out;
}

// Depth-first search in member order. With A: [B, C], B: [] and C: [A], B is exhausted and popped,
// then C leads back, giving [A, C, A]. An unknown start has no members and yields none.
std::optional<QStringList> loopFrom(const QString& start, const MembersByName& membersByName) {
  QSet<QString> visited;
  // Explicit stack of (name, next member index); the path is the names on it.
  struct Step {
    QString name;
    int next;
  };
  std::vector<Step> steps{{start, 0}};
  while (!steps.empty()) {
    Step& top = steps.back();
    const QStringList members = membersByName.members.value(top.name);
    if (top.next >= members.size()) {
      steps.pop_back();
      continue;
    }
    const QString member = members[top.next++];
    if (member == start) {
      QStringList path;
      for (const auto& s : steps) path << s.name;
      path << start;
      return path;
    }
    // A name visited before did not lead to start or is still on the path, so trying it again only
    // costs time and could run forever on a loop that bypasses start.
    if (!membersByName.members.contains(member) || visited.contains(member)) continue;
    visited.insert(member);
    steps.push_back({member, 0});
  }
  return std::nullopt;
}

std::optional<QStringList> proxyGroupLoop(const ProxyGroup& group, const QList<ProxyGroup>& groups) {
  MembersByName byName;
  for (const auto& g : groups)
    if (g.id != group.id) byName.set(g.name, g.proxies.value_or(QStringList{}));
  // Set last, so the edited group also replaces another group that has the same name.
  byName.set(group.name, group.proxies.value_or(QStringList{}));
  return loopFrom(group.name, byName);
}

bool takesInEveryProxy(const ProxyGroup& group) {
  // An empty filter string counts the same as an absent one.
  auto blank = [](const std::optional<QString>& s) { return !s || s->isEmpty(); };
  return group.includeAllProxies.value_or(false) && blank(group.filter) && blank(group.excludeFilter) &&
         blank(group.excludeType);
}

DialerGraph::DialerGraph(const QList<ProxyGroup>& groupList, const DialLinks& dialerLinks) {
  for (const auto& g : groupList)
    for (const auto& m : g.proxies.value_or(QStringList{})) members.insert(m);
  // Links of proxies that no group lists are left out and take no part in loop detection.
  for (const auto& link : dialerLinks)
    if (members.contains(link.first)) dialers << link;
  auto setEdges = [this](const QString& name, QStringList next) {
    if (!edges.contains(name)) edgeOrder << name;
    edges.insert(name, std::move(next));
  };
  for (const auto& [proxy, target] : dialers) setEdges(proxy, {target});
  QHash<QString, bool> takes;
  for (const auto& g : groupList) {
    QStringList next = g.proxies.value_or(QStringList{});
    const bool all = takesInEveryProxy(g);
    if (all)
      for (const auto& link : dialers) next << link.first;
    // Groups come after the dial links, so a group with a proxy's name replaces that proxy's dial
    // edge.
    setEdges(g.name, std::move(next));
    if (!groups.contains(g.name)) groupOrder << g.name;
    groups.insert(g.name);
    takes.insert(g.name, all);
  }
  // Read only after all groups are in, so that for a repeated name the last definition decides, as
  // it does for the edges.
  for (auto it = takes.begin(); it != takes.end(); ++it)
    if (it.value()) takeAll.insert(it.key());
  for (const auto& name : edgeOrder)
    for (const auto& next : edges.value(name)) reverse[next] << name;
}

// Works in two passes: first it collects backwards the names that can reach proxy, then the
// returned function walks forward from a target within that set. With G listing P, target G gives
// {G}. The function holds a plain pointer to this graph, which must outlive it.
std::function<QSet<QString>(const QString&)> DialerGraph::loopsOf(const QString& proxy) const {
  if (!members.contains(proxy)) return [](const QString&) { return QSet<QString>{}; };
  const bool isGroup = groups.contains(proxy);
  bool undialed = true;
  for (const auto& link : dialers)
    if (link.first == proxy) undialed = false;
  QSet<QString> reaching;
  QStringList pending = reverse.value(proxy);
  // Take-all groups would contain the proxy once it had a link, but the graph has no such edge
  // yet.
  if (undialed) pending += QStringList(takeAll.begin(), takeAll.end());
  while (!pending.isEmpty()) {
    const QString name = pending.takeLast();
    // Leaving proxy out of the set also stops the forward walk there, so its present dial link
    // does not influence the answer for a new target.
    if (name == proxy && !isGroup) continue;
    if (reaching.contains(name)) continue;
    reaching.insert(name);
    pending += reverse.value(name);
  }
  const DialerGraph* graph = this;
  return [graph, proxy, reaching, undialed](const QString& target) {
    if (target == proxy) return QSet<QString>{proxy};
    QSet<QString> answer;
    QStringList walk{target};
    while (!walk.isEmpty()) {
      const QString name = walk.takeLast();
      // A name outside the reaching set cannot lie on the loop; one already in the answer has been
      // walked.
      if (!reaching.contains(name) || answer.contains(name)) continue;
      answer.insert(name);
      const auto next = graph->edges.value(name);
      for (auto it = next.crbegin(); it != next.crend(); ++it) walk << *it;
      if (undialed && graph->takeAll.contains(name)) walk << proxy;
    }
    return answer;
  };
}

namespace {

using Bits = std::vector<std::uint32_t>;
// Link j sits in word j / 32 at bit j % 32, so link 37 is bit 5 of word 1.
inline void setBit(Bits& b, int j) { b[std::size_t(j) >> 5] |= (1u << (j & 31)); }
inline bool testBit(const Bits& b, int j) { return (b[std::size_t(j) >> 5] >> (j & 31)) & 1u; }
inline void unite(Bits& into, const Bits& from) {
  for (std::size_t i = 0; i < into.size(); ++i) into[i] |= from[i];
}

}  // namespace

// Each component gets two bit sets with one bit per link: reach marks links whose proxy it can get
// to, back marks links whose target can get to it. If G lists P and P dials G, both share a
// component with both bits set, so P loops and G gets the issue.
DialLoops::DialLoops(const QList<ProxyGroup>& groupList, const DialLinks& dialerLinks) {
  if (dialerLinks.isEmpty()) return;
  const DialerGraph graph(groupList, dialerLinks);
  if (graph.dialers.isEmpty()) return;

  QHash<QString, int> number;
  auto numberOf = [&number](const QString& name) {
    auto it = number.constFind(name);
    if (it != number.constEnd()) return *it;
    const int n = int(number.size());
    number.insert(name, n);
    return n;
  };
  for (const auto& name : graph.edgeOrder) {
    numberOf(name);
    for (const auto& next : graph.edges.value(name)) numberOf(next);
  }
  std::vector<std::vector<int>> adjacency(number.size());
  for (const auto& name : graph.edgeOrder) {
    auto& out = adjacency[number.value(name)];
    for (const auto& next : graph.edges.value(name)) out.push_back(number.value(next));
  }
  const auto component = componentsOf(adjacency);
  int count = 0;
  for (int c : component) count = std::max(count, c + 1);
  std::vector<std::vector<int>> nodesOf(count);
  for (int v = 0; v < int(component.size()); ++v) nodesOf[component[v]].push_back(v);

  const int links = int(graph.dialers.size());
  // Rounds up: 32 links need one word, 33 need two.
  const std::size_t words = std::size_t(links + 31) / 32;
  std::vector<Bits> reach(count, Bits(words, 0)), back(count, Bits(words, 0));
  for (int j = 0; j < links; ++j) {
    const auto& [proxy, target] = graph.dialers[j];
    setBit(reach[component[number.value(proxy)]], j);
    // A target may have no node, because a group sharing the proxy's name replaced the edge that
    // would have introduced it.
    if (target != proxy && number.contains(target)) setBit(back[component[number.value(target)]], j);
  }
  // Edges between components run from higher to lower numbers, so in ascending order each
  // successor's set is complete before it is merged.
  for (int c = 0; c < count; ++c)
    for (int v : nodesOf[c])
      for (int w : adjacency[v])
        if (component[w] != c) unite(reach[c], reach[component[w]]);
  // Here the sets flow along the edges, so predecessors, which have the higher numbers, must come
  // first.
  for (int c = count - 1; c >= 0; --c)
    for (int v : nodesOf[c])
      for (int w : adjacency[v])
        if (component[w] != c) unite(back[component[w]], back[c]);

  for (int j = 0; j < links; ++j) {
    const auto& [proxy, target] = graph.dialers[j];
    // The link loops when its target can get back to its proxy, or when it dials itself.
    if (target == proxy || (number.contains(target) && testBit(reach[component[number.value(target)]], j)))
      loopingProxies.insert(proxy);
  }
  for (const auto& g : graph.groupOrder) {
    const int node = number.value(g);
    const int m = component[node];
    const bool onCycle =
        nodesOf[m].size() >= 2 || std::find(adjacency[node].begin(), adjacency[node].end(), node) != adjacency[node].end();
    for (int j = 0; j < links; ++j) {
      const auto& [proxy, target] = graph.dialers[j];
      // A self-dial concerns only a group of that very name. Otherwise the group must lie between
      // target and proxy, and a group named like the proxy must itself be on a cycle.
      const bool through = target == proxy
                               ? g == proxy
                               : testBit(back[m], j) && ((g != proxy && testBit(reach[m], j)) || (g == proxy && onCycle));
      if (through) groupIssues[g] << DialerLoopIssue{proxy, target};
    }
  }
}

std::function<QSet<QString>(const QString&)> dialerLoopsOf(const QList<ProxyGroup>& groups, const DialLinks& dialers,
                                                           const QString& proxy) {
  // Shared ownership keeps the graph alive for as long as the returned function, whose inner part
  // only points to it.
  auto graph = std::make_shared<const DialerGraph>(groups, dialers);
  auto loops = graph->loopsOf(proxy);
  return [graph, loops](const QString& target) { return loops(target); };
}

QSet<QString> dialerLoop(const QString& target, const QList<ProxyGroup>& groups, const DialLinks& dialers,
                         const QString& proxy) {
  // Builds the whole graph for one answer; for several targets of one proxy, call dialerLoopsOf
  // once and reuse its result.
  return dialerLoopsOf(groups, dialers, proxy)(target);
}

QList<Json> appProxiesPayload(const QList<CustomProxy>& proxies, const QMap<qint64, QString>& dialers,
                              const QList<ProxyGroup>& groups) {
  QSet<QString> used;
  for (const auto& g : groups)
    for (const auto& m : g.proxies.value_or(QStringList{})) used.insert(m);
  auto nameOf = [](const CustomProxy& p) {
    const auto it = p.definition.find("name");
    // A missing or non-string name is treated as an empty name.
    return it != p.definition.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  DialLinks links;
  QHash<QString, QString> dialMap;
  for (const auto& p : proxies) {
    const QString name = nameOf(p);
    if (!used.contains(name) || !dialers.contains(p.id)) continue;
    // Each name gets one link at its first position. The target is filled in afterwards, since
    // with repeated names the last dialer wins and applies to all of them.
    if (!dialMap.contains(name)) links << qMakePair(name, QString());
    dialMap.insert(name, dialers.value(p.id));
  }
  for (auto& link : links) link.second = dialMap.value(link.first);
  const DialLoops loops(groups, links);
  QList<Json> out;
  for (const auto& p : proxies) {
    const QString name = nameOf(p);
    if (!used.contains(name)) continue;
    Json definition = p.definition;
    auto target = dialMap.constFind(name);
    if (target != dialMap.constEnd() && !loops.loopingProxies.contains(name)) {
      definition["dialer-proxy"] = *target;
    } else {
      // Also removes a dialer that the stored definition brought along, so only links passed in
      // dialers reach the result.
      definition.erase("dialer-proxy");
      if (target != dialMap.constEnd()) logWarning("Dropped the dialer of " + name + ": " + *target + " leads back to it");
    }
    out << definition;
  }
  return out;
}

}  // namespace veldra
