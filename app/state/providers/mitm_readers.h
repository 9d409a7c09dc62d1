#pragma once
// The captured MITM exchanges of a connection, one exchange and its decoded bodies, read
// from the core; lists and exchanges still in progress are read again every 2 s while
// watched.

#include <QString>

#include <optional>

#include "mitm/body_decoding.h"
#include "models/mitm_exchange.h"
#include "state/container/provider.h"

namespace veldra::state {

inline constexpr Millis kMitmPollInterval{2000};

struct MitmBodyKey {
  qint64 id = 0;
  QString contentType;
  bool response = false;
  bool operator==(const MitmBodyKey&) const = default;
  QString toString() const;
};
std::size_t qHash(const MitmBodyKey& key, std::size_t seed = 0);

extern const Family<QString, AsyncProvider<MitmExchangeList>> mitmExchangesProvider;
extern const Family<qint64, AsyncProvider<std::optional<MitmExchange>>> mitmExchangeProvider;
extern const Family<MitmBodyKey, AsyncProvider<std::optional<MitmBodyContent>>> mitmBodyProvider;

// One exchange and one raw body, read from the core when an action needs them (the exchange
// menu); none when the core no longer keeps it.
QCoro::Task<std::optional<MitmExchange>> fetchMitmExchange(Container& container, qint64 id);
QCoro::Task<std::optional<MitmBody>> fetchMitmBody(Container& container, qint64 id, bool response);

// Whether the user accepted the warning about exporting captured data, for this run only.
struct MitmExportWarned : Notifier<bool> {
  bool build() override { return false; }
  bool accept() {
    setState(true);
    return true;
  }
};
extern const NotifierProvider<MitmExportWarned> mitmExportWarnedProvider;

}  // namespace veldra::state
