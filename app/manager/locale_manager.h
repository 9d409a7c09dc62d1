#pragma once
// The locale manager: loads the messages of the language the settings name (or the
// platform's preferred one) whenever either changes, tells the interface, and, one frame
// after the new messages are in use, publishes their locale to "loadedLocaleProvider" so
// that code outside the interface (tray texts) follows.
//
// The root creates it once, just inside the environment layer, with the process container
// and itself as parent, and listens for the locale to re-text the kit:
//   auto* locales = new LocaleManager(GlobalState::instance().container(), rootObject);
//   lifetime += locales->listen([](const Locale& l) { /* kit texts, rebuild */ });

#include <QList>
#include <QObject>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "lifetime/lifetime.h"
#include "l10n/locale.h"
#include "state/container/provider.h"

namespace veldra::manager {

// The platform's preferred locales, most preferred first.
QList<Locale> platformPreferredLocales();

class LocaleManager : public QObject {
 public:
  struct Hooks {
    std::function<QList<Locale>()> preferredLocales;
    // Loads the messages; answers the locale whose messages are now in use.
    std::function<Locale(const std::optional<Locale>& chosen, const QList<Locale>& preferred)> load;
    std::function<void(std::function<void()>)> afterFrame;
  };

  LocaleManager(state::Container& container, QObject* parent = nullptr, Hooks hooks = {});
  ~LocaleManager() override;

  // The locale whose messages are in use.
  const std::optional<Locale>& locale() const { return inUse_; }
  // Called with each newly loaded locale.
  Subscription listen(std::function<void(const Locale&)> onLocale);
  // The platform's preferred locales changed: the language is resolved again. Called on the
  // application's locale-change event.
  void platformLocalesChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void reload();
  void didChangeDependencies(const Locale& locale);

  state::Container& container_;
  Hooks hooks_;
  std::optional<Locale> inUse_;
  std::optional<Locale> lastSeen_;
  std::vector<std::pair<quint64, std::function<void(const Locale&)>>> listeners_;
  quint64 nextListener_ = 0;
  Lifetime lifetime_;  // last: ends first
};

}  // namespace veldra::manager
