#pragma once
// An entry of the main navigation and the value of a simple entry dialog. Neither has a
// JSON form; functions and glyphs compare by identity.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/text_form.h"
#include "enum/navigation_item_mode.h"
#include "enum/page_label.h"

class QWidget;
namespace orvia {
struct Glyph;
}

namespace veldra {

// A function compared by identity: copies of one builder are equal, two builders are not.
template <typename Signature>
class SameFunction {
 public:
  SameFunction() = default;
  explicit SameFunction(std::function<Signature> f) : f_(std::make_shared<const std::function<Signature>>(std::move(f))) {}
  template <typename... Args>
  auto operator()(Args&&... args) const {
    return (*f_)(std::forward<Args>(args)...);
  }
  explicit operator bool() const { return f_ && *f_; }
  bool operator==(const SameFunction& o) const { return f_ == o.f_; }

 private:
  std::shared_ptr<const std::function<Signature>> f_;
};

using PageBuilder = SameFunction<QWidget*()>;

struct NavigationItem {
  const orvia::Glyph* glyph = nullptr;  // a constant of the icon set
  PageLabel label = PageLabel::dashboard;
  PageBuilder builder;
  std::optional<QString> path;
  std::vector<NavigationItemMode> modes{NavigationItemMode::mobile, NavigationItemMode::desktop};
  bool operator==(const NavigationItem&) const = default;

  bool shownIn(NavigationItemMode mode) const;
  QString toString() const { return TextForm("NavigationItem").field("label", label).field("path", path).field("modes", modes).str(); }
};

// `desktop` for a view wider than 600 logical pixels (or of no numeric width), else `mobile`.
NavigationItemMode navigationItemModeFor(double viewWidth);
// The items shown in the layout of that width, in list order.
std::vector<NavigationItem> currentNavigationItems(const std::vector<NavigationItem>& items, double viewWidth);

using FieldValidator = SameFunction<std::optional<QString>(const std::optional<QString>&)>;

struct Field {
  QString label;
  QString value;
  FieldValidator validator;  // error text to show, none when valid
  bool operator==(const Field&) const = default;
  QString toString() const { return TextForm("Field").field("label", label).field("value", value).str(); }
};

}  // namespace veldra
