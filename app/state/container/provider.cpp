/*
 * Drives recomputation, listener calls and disposal for the elements of a container and its nested
 * scopes, which share one Graph. A changed element goes into `changed` and its dependents into
 * `queue` by depth; settle then runs flush, which rebuilds the shallowest first and calls
 * listeners, and afterwards drainDisposals removes idle elements. While `flushing`, `batchDepth`
 * or `activity` is set, settle returns at once, so nested calls leave their work to the outermost
 * one. Edges are stored at both ends, deps_ in the reader and dependents_ in the source.
 */
#include "state/container/provider.h"

namespace veldra::state {

namespace {

void eraseOne(std::vector<Element*>& list, Element* e) {
  // From the back: a rebuild re-adds its edge there just before the old one goes.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (*it == e) {
      // A reverse iterator's base() points one element further on, so next(it).base() is the
      // forward iterator to the match itself. A single entry goes, because a source watched twice
      // is listed twice.
      list.erase(std::next(it).base());
      return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Element

Element::Element(Container& host, const ProviderBase& provider) : host_(&host), provider_(&provider) {}

Element::~Element() { graph().forget(this); }

Graph& Element::graph() const { return host_->graph(); }

void Element::markChanged() { graph().markChanged(this); }

void Element::scheduleRetry() {
  const RetryPolicy& policy = provider_->retry();
  if (!policy.enabled || retries_ >= policy.maxRetries) return;
  // The delay uses the count before it is raised: with the default policy 200 ms, 400 ms, 800 ms
  // and so on, reaching the 6400 ms cap at the sixth retry. Arriving data sets the count back to
  // 0.
  const Millis delay = policy.delayFor(retries_);
  ++retries_;
  retryTimer_.cancel();
  retryTimer_ = appClock().schedule(delay, [watch = life_.watch(), this] {
    if (!watch) return;
    host_->rebuild(*this);
  });
}

quint64 Element::addErasedListener(ErasedListener listener) {
  const quint64 id = nextListener_++;
  listenerList_.emplace_back(id, std::move(listener));
  ++listeners_;
  return id;
}

void Element::removeListener(quint64 id) {
  auto it = std::find_if(listenerList_.begin(), listenerList_.end(), [id](const auto& e) { return e.first == id; });
  if (it == listenerList_.end()) return;
  listenerList_.erase(it);
  --listeners_;
}

void Element::callListeners(const void* previous, const void* next) {
  // Listeners may add or remove listeners, which would invalidate iterators into the live list, so
  // the loop runs over a copy. One removed meanwhile is skipped, one added waits for the next
  // change. `alive` is tested before listenerList_ is touched, since a listener may have caused
  // this element's disposal.
  const auto snapshot = listenerList_;
  const auto alive = life_.watch();
  for (const auto& [id, listener] : snapshot) {
    if (!alive) return;
    const bool still = std::any_of(listenerList_.begin(), listenerList_.end(),
                                   [id = id](const auto& e) { return e.first == id; });
    if (still) listener(previous, next);
  }
}

// ---------------------------------------------------------------------------------------
// Graph

void Graph::markChanged(Element* e) {
  if (!e->changed_) {
    e->changed_ = true;
    changed.push_back(e);
  }
  enqueueDependents(e);
  settle();
}

void Graph::enqueueDependents(Element* e) {
  for (Element* d : e->dependents_) {
    if (d->queued_) continue;
    d->queued_ = true;
    queue[d->depth_].push_back(d);
  }
}

void Graph::settle() {
  if (flushing || batchDepth > 0 || activity > 0) return;
  std::exception_ptr failure;
  if (!changed.empty() || !queue.empty()) {
    try {
      flush();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Runs even when the flush failed, so idle elements are still released before the failure is
  // rethrown.
  drainDisposals();
  if (failure) std::rethrow_exception(failure);
}

void Graph::flush() {
  flushing = true;
  // A build or a listener that throws must not stop the graph: the rest of the batch still
  // recomputes and hears of it, and the first failure reaches the caller once all is settled.
  // (Left flushing, every later change would wait for a flush that never comes.)
  std::exception_ptr failure;
  auto keep = [&failure] {
    if (!failure) failure = std::current_exception();
  };
  while (!queue.empty() || !changed.empty()) {
    while (!queue.empty()) {
      auto first = queue.begin();
      if (first->second.empty()) {
        queue.erase(first);
        continue;
      }
      Element* d = first->second.back();
      first->second.pop_back();
      d->queued_ = false;
      if (!d->active()) {
        // With no listener, dependent or keep-alive link there is nobody to compute for now.
        d->stale_ = true;  // rebuilt on its next read
        continue;
      }
      bool needed = false;
      for (const auto& dep : d->deps_) {
        // changed_ stays set until the queue is empty because this test reads it. A source that
        // changed does not count if its selection is equal: a watcher of a list's length is not
        // rebuilt when the list goes from three items to three others.
        if (dep.source->changed_ && (!dep.unchanged || !dep.unchanged())) {
          needed = true;
          break;
        }
      }
      if (!needed) continue;
      try {
        d->host().rebuild(*d);
      } catch (...) {
        keep();  // the element stays stale: its next read builds again
      }
    }
    auto batch = std::move(changed);
    changed.clear();
    // Flags are cleared before any listener runs, so a change made by a listener is recorded in
    // the emptied `changed` and handled in the next round.
    for (Element* e : batch) e->changed_ = false;
    // Listeners run once the graph is consistent; changes they make start another round.
    for (std::size_t i = 0; i < batch.size(); ++i) {
      Element* e = batch[i];
      if (e == nullptr) continue;
      try {
        e->notifyListeners();
      } catch (...) {
        keep();
      }
    }
  }
  flushing = false;
  if (failure) std::rethrow_exception(failure);
}

void Graph::drainDisposals() {
  // Disposal waits for a running flush, batch or build, since those still work with raw Element
  // pointers. The activity of an element is tested again below because it may have gained a
  // listener while it waited.
  while (!pendingDispose.empty() && !flushing && batchDepth == 0 && activity == 0) {
    Element* e = pendingDispose.back();
    pendingDispose.pop_back();
    e->disposePending_ = false;
    if (e->provider().autoDispose() && !e->active()) e->host().dispose(*e);
  }
}

void Graph::forget(Element* e) {
  if (e->queued_) {
    for (auto& [depth, list] : queue) std::erase(list, e);
  }
  if (e->changed_) std::erase(changed, e);
  if (e->disposePending_) std::erase(pendingDispose, e);
}

// ---------------------------------------------------------------------------------------
// Ref

void Ref::addDep(Element& source, std::function<bool()> unchanged) {
  self_->deps_.push_back(Element::Dep{&source, std::move(unchanged)});
  source.dependents_.push_back(self_);
}

// ---------------------------------------------------------------------------------------
// Container

Container::Container(std::vector<Override> overrides) : graph_(std::make_shared<Graph>()) {
  for (auto& o : overrides) overrides_[o.provider] = std::move(o.build);
}

Container::Container(Container& parent, std::vector<Override> overrides)
    : graph_(parent.graph_), parent_(&parent) {
  for (auto& o : overrides) overrides_[o.provider] = std::move(o.build);
}

Container::~Container() {
  tearingDown_ = true;
  std::vector<Element*> foreign;
  for (auto& [provider, e] : elements_) {
    e->life_.end();
    e->retryTimer_.cancel();
    e->listenSubs_.clear();
    auto hooks = std::move(e->onDispose_);
    for (auto& fn : hooks) fn();
    e->unmount();
  }
  // A second pass, after all hooks have run. Edges to sources in other containers must be taken
  // out there, or those sources would keep pointers to freed elements; edges within this container
  // vanish with both ends.
  for (auto& [provider, e] : elements_) {
    for (const auto& dep : e->deps_) {
      if (&dep.source->host() != this) {
        eraseOne(dep.source->dependents_, e.get());
        foreign.push_back(dep.source);
      }
    }
    e->deps_.clear();
    e->dependents_.clear();
  }
  elements_.clear();
  for (Element* f : foreign) f->host().maybeDispose(*f);
}

// The nearest scope that overrides or places the provider hosts it, otherwise the root does. An
// entry with a null build counts too, which is how scoped() works.
Container* Container::hostOf(const ProviderBase& provider) {
  for (Container* c = this; c != nullptr; c = c->parent_) {
    if (c->overrides_.count(&provider) || c->parent_ == nullptr) return c;
  }
  return this;
}

const void* Container::overrideFor(const ProviderBase& provider) const {
  auto it = overrides_.find(&provider);
  return it == overrides_.end() ? nullptr : it->second.get();
}

Element& Container::elementFor(const ProviderBase& provider) {
  Container* host = hostOf(provider);
  auto it = host->elements_.find(&provider);
  if (it != host->elements_.end()) return *it->second;
  auto created = provider.createElement(*host);
  Element& e = *created;
  host->elements_.emplace(&provider, std::move(created));
  return e;
}

void Container::ensureFresh(Element& e) {
  if (e.stale_) e.host().rebuild(e);
}

void Container::rebuild(Element& e) {
  Graph& g = *graph_;
  // Holds back settling until the build is complete. Both exits must lower it again, or settle
  // would return early from then on.
  ++g.activity;
  auto oldDeps = std::move(e.deps_);
  e.deps_.clear();
  e.listenSubs_.clear();
  e.retryTimer_.cancel();
  auto hooks = std::move(e.onDispose_);
  e.onDispose_.clear();
  for (auto& fn : hooks) fn();
  e.unmount();
  const bool hadLinks = e.keepLinks_ > 0;
  e.keepLinks_ = 0;
  // A new number makes Refs and keep-alive links of the earlier build recognise that they are
  // superseded.
  ++e.builds_;
  e.building_ = true;
  e.stale_ = false;
  try {
    e.performBuild();
  } catch (...) {
    // Left stale, so the next read builds again instead of reading a value never made.
    e.building_ = false;
    e.stale_ = true;
    --g.activity;
    throw;
  }
  e.building_ = false;
  e.everBuilt_ = true;
  int depth = 0;
  for (const auto& dep : e.deps_) depth = std::max(depth, dep.source->depth_ + 1);
  // If this element was at depth 1 with a dependent at 2 and now watches a source at depth 3, it
  // moves to 4 and the dependent to 5. When it becomes shallower, dependents can stay where they
  // are, as they remain deeper.
  if (depth > e.depth_) {
    // Deeper now: push dependents below it so each still runs after all its inputs.
    std::vector<Element*> work{&e};
    e.depth_ = depth;
    while (!work.empty()) {
      Element* x = work.back();
      work.pop_back();
      for (Element* d : x->dependents_) {
        if (d->depth_ <= x->depth_) {
          d->depth_ = x->depth_ + 1;
          work.push_back(d);
        }
      }
    }
  } else {
    e.depth_ = depth;
  }
  // Old edges go after the new build has added its own, so a source watched by both builds is not
  // seen as idle in between.
  for (const auto& dep : oldDeps) {
    eraseOne(dep.source->dependents_, &e);
    dep.source->host().maybeDispose(*dep.source);
  }
  if (hadLinks) scheduleIdleCheck(e);
  --g.activity;
  g.settle();
}

void Container::maybeDispose(Element& e) {
  if (tearingDown_ || e.disposePending_ || !e.provider().autoDispose() || e.active()) return;
  e.disposePending_ = true;
  graph_->pendingDispose.push_back(&e);
  graph_->settle();
}

void Container::dispose(Element& e) {
  auto it = elements_.find(&e.provider());
  if (it == elements_.end() || it->second.get() != &e) return;
  e.life_.end();
  e.retryTimer_.cancel();
  e.listenSubs_.clear();
  auto hooks = std::move(e.onDispose_);
  e.onDispose_.clear();
  for (auto& fn : hooks) fn();
  e.unmount();
  auto deps = std::move(e.deps_);
  e.deps_.clear();
  // Keeps the element alive to the end of this function, because the loop below still uses its
  // address, while the map is already free for a new one.
  auto owned = std::move(it->second);
  elements_.erase(it);
  for (const auto& dep : deps) {
    eraseOne(dep.source->dependents_, &e);
    dep.source->host().maybeDispose(*dep.source);
  }
}

void Container::invalidate(const ProviderBase& provider) {
  Container* host = hostOf(provider);
  auto it = host->elements_.find(&provider);
  if (it == host->elements_.end()) return;
  host->rebuild(*it->second);
}

bool Container::exists(const ProviderBase& provider) const {
  auto* self = const_cast<Container*>(this);
  Container* host = self->hostOf(provider);
  return host->elements_.count(&provider) != 0;
}

Subscription Ref::keepAlive() {
  Element* element = self_;
  ++element->keepLinks_;
  return Subscription([watch = element->watch(), element, build = build_] {
    // A rebuild resets keepLinks_, so a link from an earlier build must not lower the new count.
    // The zero test covers invalidateLater, which clears the count without a new build.
    if (!watch || element->builds_ != build || element->keepLinks_ == 0) return;
    --element->keepLinks_;
    element->host().maybeDispose(*element);
  });
}

void Ref::invalidateLater() {
  if (!mounted()) return;
  Element* element = self_;
  if (element->provider().autoDispose() && !element->listeners_ && element->dependents_.empty()) {
    // Nobody looks at it: the links of this build end, so it goes instead of asking again.
    element->keepLinks_ = 0;
    // If disposal has to wait and a read comes first, that read builds again instead of returning
    // the old value.
    element->stale_ = true;
    element->host().maybeDispose(*element);
    return;
  }
  element->host().rebuild(*element);
}

// The check is queued on the event loop, which gives the caller of a plain read time to attach a
// listener before the element is judged idle. Without an application object no check is scheduled.
void Container::scheduleIdleCheck(Element& e) {
  auto* app = QCoreApplication::instance();
  if (app == nullptr) return;
  Element* element = &e;
  QMetaObject::invokeMethod(
      app,
      [watch = e.watch(), element] {
        if (watch) element->host().maybeDispose(*element);
      },
      Qt::QueuedConnection);
}

}  // namespace veldra::state
