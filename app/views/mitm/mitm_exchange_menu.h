#pragma once
// The menu of a captured exchange (the context menu of its row and the action menu of its
// page): copies (link, curl, raw request and response, response body), the HAR export, and a
// reject or map-local line for a local module, opened in the module editor. Copies and the
// export of captured data ask the private-data warning first, once per run.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/mitm_exchange.h"
#include "manager/dialogs.h"
#include "models/mitm_module.h"
#include "orvia_ui/popups/popup_menu.h"
#include "state/container/provider.h"

namespace veldra {

using MitmExchangeLoader = std::function<QCoro::Task<std::optional<MitmExchange>>()>;

// The stored modules that have no address of their own, in their stored order (empty while
// the list loads).
std::vector<MitmModule> watchLocalMitmModules(state::Container& state);

std::vector<orvia::PopupMenuItemPtr> mitmExchangeMenuItems(QWidget* context, state::Container& state,
                                                           MitmExchangeLoader load, std::vector<MitmModule> modules,
                                                           bool pending, qint64 responseSize, qint64 status,
                                                           QString url);

// The address a module line is made from: the exchange's original address (else its address)
// without user information, so that no captured credential reaches a module text.
QString mitmCaptureLineAddress(const MitmExchange& exchange);
// The Map Local line of a captured response and the bytes to attach (none unless the body was
// kept whole and decoded).
struct MitmMapLocal {
  QString line;
  std::map<QString, QByteArray> attachments;
};
MitmMapLocal mitmMapLocalOf(const MitmExchange& exchange, const std::optional<MitmBody>& body,
                            const std::optional<MitmModule>& module);

// The private-data warning for the chosen entry (its text as the confirm label), once per run.
QCoro::Task<bool> mitmExportWarned(state::Container& state, QString label);
// "Export HAR with cookies": the HAR export that keeps cookies and authorisation headers. Its
// warning is asked before every such export; confirming it also counts as the run's
// private-data warning.
QString mitmExportHarWithSecretsLabel();
QCoro::Task<bool> mitmSecretsWarned(state::Container& state, QString label);

// Where the menu's own questions go: the dialogs service (tests replace it).
struct MitmMenuHooks {
  std::function<QCoro::Task<std::optional<bool>>(QString message, manager::MessageOptions options)> showMessage;
};
MitmMenuHooks& mitmMenuHooks();

}  // namespace veldra
