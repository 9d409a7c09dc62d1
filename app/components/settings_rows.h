#pragma once
// Settings rows that bind one value of the application state to a `ListItem`: a switch
// (`ConfigToggleItem`), one of several values (`ConfigOptionsItem`) and a text edited in a
// dialog, normalised and validated (`ConfigTextItem`). Each watches its value and builds its
// row again when the value changes; a change goes through the caller's write, never into the
// row itself. `settingsGroup` lays rows out as one grouped card.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lifetime/lifetime.h"
#include "components/list_item.h"
#include "l10n/app_localizations.h"
#include "state/container/provider.h"

namespace veldra {

// A row that is built again whenever `watch` reports a change of what it shows.
class BoundRow : public QWidget {
 public:
  using Build = std::function<QWidget*()>;
  using Watch = std::function<Subscription(std::function<void()> onChange)>;
  BoundRow(Build build, Watch watch, QWidget* parent = nullptr);
  QWidget* row() const { return row_; }
  // How many times the row was built.
  int builds() const { return builds_; }
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  Build build_;
  QWidget* row_ = nullptr;
  int builds_ = 0;
  Subscription watching_;
};

// Where the keyboard focus is among the focusable controls under `root` (reading order), so a
// rebuilt copy can give it to the same control; none when the focus is elsewhere.
std::optional<std::size_t> focusPlaceIn(const QWidget* root);
void restoreFocusPlace(QWidget* root, std::optional<std::size_t> place);

// Calls `onChange` after a batch that changed `get(value of provider)`.
template <typename P, typename Get>
Subscription watchSelected(state::Container& container, const P& provider, Get get, std::function<void()> onChange) {
  using V = std::decay_t<decltype(get(container.read(provider)))>;
  auto last = std::make_shared<V>(get(container.read(provider)));
  return container.listen(provider, [last, get, onChange](const auto&, const auto& next) {
    V now = get(next);
    if (now == *last) return;
    *last = std::move(now);
    onChange();
  });
}

// The rows of one grouped card: every row learns its place (first, middle, last, alone).
QWidget* settingsGroup(std::vector<QWidget*> rows, QWidget* parent = nullptr);

// What a text row does with a typed text.
struct ConfigTextRule {
  QString title;
  // None: the text as typed.
  std::function<std::optional<QString>(const QString&)> normalize;
  std::function<std::optional<QString>(const QString& normalized, const AppLocalizations&)> validator;
  bool allowEmpty = false;
};
// The text after the rule's normaliser (none stays none).
std::optional<QString> normalizedConfigText(const ConfigTextRule& rule, const std::optional<QString>& text);
// The dialog's check: an empty result is "<title> cannot be empty" unless allowed.
std::optional<QString> checkConfigText(const ConfigTextRule& rule, const QString& text, const AppLocalizations& l10n);
// What to store for the dialog's answer: none when cancelled or unchanged after normalising.
std::optional<QString> configTextToWrite(const ConfigTextRule& rule, const QString& current,
                                         const std::optional<QString>& answer);
// A run of bullets standing for a secret (empty for an empty value).
QString maskedSecret(const QString& value);

struct ConfigTextItemConfig {
  ConfigTextRule rule;
  std::optional<int> maxLength;
  std::optional<Qt::InputMethodHints> keyboardType;
  bool secret = false;
  orvia::GlyphPtr leadingGlyph;
  std::function<QWidget*()> leading;
};

// A text row: subtitle = the value (masked when secret), dialog validated by the rule.
ListItem* configTextItem(const ConfigTextItemConfig& config, const QString& value,
                         std::function<void(const QString&)> write, const AppLocalizations& l10n);

// A switch bound to a value of the state.
template <typename P, typename Get>
BoundRow* ConfigToggleItem(state::Container& c, const P& provider, Get get, std::function<QString()> titleOf,
                           std::function<void(state::Container&, bool)> onChanged, orvia::GlyphPtr leading = nullptr) {
  state::Container* cp = &c;
  return new BoundRow(
      [cp, &provider, get, titleOf, onChanged, leading]() -> QWidget* {
        const bool value = get(cp->read(provider));
        return ListItem::toggle(ListItemParts{.title = titleOf(), .leadingGlyph = leading}, value,
                                [cp, onChanged](bool v) { onChanged(*cp, v); });
      },
      [cp, &provider, get](std::function<void()> onChange) { return watchSelected(*cp, provider, get, onChange); });
}

// One of several values bound to the state.
template <typename T, typename P, typename Get>
BoundRow* ConfigOptionsItem(state::Container& c, const P& provider, Get get, std::function<QString()> titleOf,
                            std::vector<T> options, std::function<QString(const T&)> labelOf,
                            std::function<void(state::Container&, const T&)> onChanged, orvia::GlyphPtr leading = nullptr) {
  state::Container* cp = &c;
  return new BoundRow(
      [cp, &provider, get, titleOf, options, labelOf, onChanged, leading]() -> QWidget* {
        const T value = get(cp->read(provider));
        return ListItem::options<T>(ListItemParts{.title = titleOf(), .leadingGlyph = leading}, options, value, labelOf,
                                    [cp, onChanged](const T& v) { onChanged(*cp, v); });
      },
      [cp, &provider, get](std::function<void()> onChange) { return watchSelected(*cp, provider, get, onChange); });
}

// A text bound to the state.
template <typename P, typename Get>
BoundRow* ConfigTextItem(state::Container& c, const P& provider, Get get, std::function<ConfigTextItemConfig()> configOf,
                         std::function<void(state::Container&, const QString&)> onChanged) {
  state::Container* cp = &c;
  return new BoundRow(
      [cp, &provider, get, configOf, onChanged]() -> QWidget* {
        const QString value = get(cp->read(provider));
        return configTextItem(configOf(), value, [cp, onChanged](const QString& v) { onChanged(*cp, v); },
                              AppLocalizations());
      },
      [cp, &provider, get](std::function<void()> onChange) { return watchSelected(*cp, provider, get, onChange); });
}

// The three ready-made text rows of the inbound authentication and the external controller.
BoundRow* AuthenticationAccountItem(state::Container& c);
BoundRow* AuthenticationPasswordItem(state::Container& c);
BoundRow* ExternalControllerSecretItem(state::Container& c);

// A small selectable card holding a text (the icon picker's source bar).
QWidget* SettingTextCard(QString text, bool selected, std::function<void()> onPressed, QWidget* parent = nullptr);

}  // namespace veldra
