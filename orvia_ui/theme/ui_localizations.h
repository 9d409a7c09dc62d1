#pragma once
// The 20 texts kit components show; the application implements this with its message tables.

#include <QString>

namespace orvia {

class ThemeContext;

class UiLocalizations {
 public:
  virtual ~UiLocalizations() = default;

  virtual QString back() const = 0;
  virtual QString cancel() const = 0;
  virtual QString clearSearch() const = 0;
  virtual QString close() const = 0;
  virtual QString copy() const = 0;
  virtual QString cut() const = 0;
  virtual QString dialog() const = 0;
  virtual QString hidePassword() const = 0;
  virtual QString more() const = 0;
  virtual QString noSearchResults() const = 0;
  virtual QString paste() const = 0;
  virtual QString reset() const = 0;
  virtual QString search() const = 0;
  virtual QString select() const = 0;
  virtual QString selectAll() const = 0;
  virtual QString showLess() const = 0;
  virtual QString showMore() const = 0;
  virtual QString showPassword() const = 0;
  virtual QString sort() const = 0;
  virtual QString submit() const = 0;

  // The instance the localisation scope holds for this context. A missing instance is a
  // programming error: throws std::logic_error.
  static const UiLocalizations& of(const ThemeContext& context);
};

}  // namespace orvia
