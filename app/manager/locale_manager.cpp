/*
 * Resolves the language from the settings and the platform's preferences, loads its messages and
 * spreads the result in two steps. A changed setting or a system locale event leads to reload,
 * which calls the listeners at once if the locale differs, then leaves the provider update to a
 * callback after the frame.
 */
#include "manager/locale_manager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <algorithm>

#include "base/timing.h"
#include "l10n/l10n.h"
#include "state/providers/runtime_providers.h"
#include "state/providers/settings.h"
#include "system/error_texts.h"

namespace veldra::manager {

QList<Locale> platformPreferredLocales() {
  QList<Locale> out;
  for (QString tag : QLocale::system().uiLanguages()) {
    // "de-DE" becomes "de_DE" for the lookup; a tag that gives no locale is skipped and the order
    // is kept.
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    if (auto locale = getLocaleForString(tag)) out << *locale;
  }
  return out;
}

LocaleManager::LocaleManager(state::Container& container, QObject* parent, Hooks hooks)
    : QObject(parent), container_(container), hooks_(std::move(hooks)) {
  // The defaults are filled in before listening starts, because reload calls all three hooks.
  if (!hooks_.preferredLocales) hooks_.preferredLocales = [] { return platformPreferredLocales(); };
  if (!hooks_.load) hooks_.load = [](const std::optional<Locale>& chosen, const QList<Locale>& preferred) {
    return loadResolvedLocale(chosen, preferred);
  };
  if (!hooks_.afterFrame) hooks_.afterFrame = [](std::function<void()> fn) { runAfterFrame(std::move(fn)); };
  lifetime_ += container_.listen(
      state::select(state::appSettingProvider, [](const AppSettingProps& a) { return a.locale; }),
      [this](const std::optional<std::optional<QString>>&, const std::optional<QString>&) { reload(); }, true);
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool LocaleManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) platformLocalesChanged();
  // False lets the event continue to its normal handling.
  return false;
}

LocaleManager::~LocaleManager() = default;

Subscription LocaleManager::listen(std::function<void(const Locale&)> onLocale) {
  // Entries are removed by id because positions shift when others leave.
  const quint64 id = nextListener_++;
  listeners_.emplace_back(id, std::move(onLocale));
  return Subscription([this, id, alive = lifetime_.watch()] {
    if (alive) std::erase_if(listeners_, [id](const auto& e) { return e.first == id; });
  });
}

void LocaleManager::platformLocalesChanged() {
  // Only a language left to the platform follows the platform.
  reload();
}

void LocaleManager::reload() {
  const auto setting = container_.read(state::appSettingProvider).locale;
  const Locale locale = hooks_.load(getLocaleForString(setting), hooks_.preferredLocales());
  const bool changed = inUse_ != locale;
  inUse_ = locale;
  if (changed) {
    // A copy is walked so that a listener may subscribe or unsubscribe while being called.
    const auto listeners = listeners_;
    for (const auto& entry : listeners) entry.second(locale);
  }
  didChangeDependencies(locale);
}

void LocaleManager::didChangeDependencies(const Locale& locale) {
  if (lastSeen_ == locale) return;
  lastSeen_ = locale;
  hooks_.afterFrame([this, locale, alive = lifetime_.watch()] {
    // If "de" is followed by "fr" before the frame ends, the "de" callback finds lastSeen_ changed
    // and only "fr" is published.
    if (!alive || lastSeen_ != locale) return;
    container_.notifier(state::loadedLocaleProvider).setState(locale.toString());
  });
}

}  // namespace veldra::manager
