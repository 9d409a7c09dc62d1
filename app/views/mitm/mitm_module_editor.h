#pragma once
// The text of a local MITM module, or of a new one, in the full-screen editor page, saved
// through the module actions; attachments (a recorded body of a map-local line) are stored
// after the module. A save that leaves the module off because of its scripts asks whether to
// run them.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/mitm_module.h"
#include "state/container/provider.h"

namespace veldra {

using MitmModuleEdit = std::function<QString(const QString&)>;

// Seven lines and a final line feed: the name and description declarations, then the
// "URL Rewrite" and "MITM" sections.
QString mitmModuleTemplate(const QString& name);

void openMitmModuleEditor(QWidget* context, state::Container& state, std::optional<MitmModule> module,
                          MitmModuleEdit edit = {}, std::map<QString, QByteArray> attachments = {});

// The save: create or edit, then every attachment. An attachment over the size limit is
// refused before anything is written. None when it failed (the failure was reported).
QCoro::Task<std::optional<MitmModule>> saveMitmModule(state::Container& state, std::optional<MitmModule> module,
                                                      QString text, std::map<QString, QByteArray> attachments);

// After a save: a module left off is offered to be switched on (its scripts run then).
QCoro::Task<void> offerMitmScripts(state::Container& state, MitmModule module);
QCoro::Task<bool> acceptMitmScripts();

}  // namespace veldra
