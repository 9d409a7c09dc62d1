#include "mitm/skip_messages.h"

namespace veldra {

QString mitmSkipMessage(const AppLocalizations& l10n, const MitmModuleSkip& skip) {
  switch (skip.reason) {
    case MitmModuleSkipReason::section: return l10n.mitmSkipSection(skip.section);
    case MitmModuleSkipReason::unreadable: return l10n.mitmSkipUnreadable();
    case MitmModuleSkipReason::rule: return l10n.mitmSkipRule();
    case MitmModuleSkipReason::policy: return l10n.mitmSkipPolicy();
    case MitmModuleSkipReason::conditional: return l10n.mitmSkipConditional();
    case MitmModuleSkipReason::jq: return l10n.mitmSkipJq();
    case MitmModuleSkipReason::jsonBody: return l10n.mitmSkipJsonBody();
    case MitmModuleSkipReason::rawHeader: return l10n.mitmSkipRawHeader();
    case MitmModuleSkipReason::scriptType: return l10n.mitmSkipScriptType();
    case MitmModuleSkipReason::event: return l10n.mitmSkipEvent();
    case MitmModuleSkipReason::disabled: return l10n.mitmSkipDisabled();
    case MitmModuleSkipReason::notDownloaded: return l10n.mitmSkipNotDownloaded();
    case MitmModuleSkipReason::relativeData: return l10n.mitmSkipRelativeData();
    case MitmModuleSkipReason::setting: return l10n.mitmSkipSetting();
  }
  return l10n.mitmSkipUnreadable();
}

}  // namespace veldra
