#pragma once
// Keeping rebuilds cheap: `MemoBuilder` keeps a value built from a list of dependencies until
// one of them changes (or a scope it depends on changes); `WidthBuilder` keeps a value built
// for an available width until the width or the builder object changes, whatever else the
// layout changes (the height, say).

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvia {

template <typename T>
class MemoBuilder {
 public:
  const T& get(const std::vector<QVariant>& dependencies, const std::function<T()>& builder) {
    if (built_ && dependencies != dependencies_) built_.reset();
    dependencies_ = dependencies;
    if (!built_) built_ = builder();
    return *built_;
  }
  // A scope the value read changed (theme, text scale): build again next time.
  void dependencyChanged() { built_.reset(); }

 private:
  std::vector<QVariant> dependencies_;
  std::optional<T> built_;
};

template <typename T>
class WidthBuilder {
 public:
  using Builder = std::shared_ptr<const std::function<T(double width)>>;
  // Rebuilds when the width differs or another builder object is passed.
  const T& get(double width, const Builder& builder) {
    if (!built_ || width_ != width || builder_ != builder) {
      width_ = width;
      builder_ = builder;
      built_ = (*builder)(width);
    }
    return *built_;
  }

 private:
  double width_ = 0;
  Builder builder_;
  std::optional<T> built_;
};

}  // namespace orvia
