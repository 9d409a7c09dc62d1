#pragma once
// The steps the exchange menu's entries share: loading the exchange, fetching a side's body,
// copying with the banner, and the module-line entries.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/mitm_exchange.h"
#include "models/mitm_module.h"
#include "state/container/provider.h"
#include "views/mitm/mitm_exchange_menu.h"

namespace veldra::state {
class GlobalState;
}

namespace veldra::mitm_menu {

state::GlobalState& global();
void copyText(const QString& text);
// The side's body when it has one and the exchange has finished; else none without a call.
QCoro::Task<std::optional<MitmBody>> sideBody(state::Container* state, MitmExchange exchange, bool response);
// Loads the exchange; none (dropped, or the load failed and was reported) shows the banner
// "This request is no longer kept".
QCoro::Task<std::optional<MitmExchange>> withExchange(MitmExchangeLoader load);
QCoro::Task<void> addReject(QPointer<QWidget> context, state::Container* state, MitmExchangeLoader load,
                            std::optional<MitmModule> module);
QCoro::Task<void> addMapLocal(QPointer<QWidget> context, state::Container* state, MitmExchangeLoader load,
                              std::optional<MitmModule> module);

}  // namespace veldra::mitm_menu
