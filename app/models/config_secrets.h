#pragma once
// The secrets of the settings document at rest: the controller secret, the inbound proxy
// password and the WebDAV password are stored sealed with the local configuration key
// (Base64 of the sealed bytes), never in clear text. In memory the records hold them plain;
// these two steps run at the save and load edge of the document, in sealing workers.

#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "base/local_config_encryption.h"

namespace veldra {

struct OpenedConfig {
  Json document;
  // Some secret was stored in an older clear or scrambled form: saving again seals it.
  bool hadClearSecrets = false;
};

// Seals every non-empty secret of a written document; values already sealed stay as they are.
QCoro::Task<Json> sealConfigSecrets(Json document, LocalConfigEncryption& encryption);
// Opens every sealed secret of a stored document. Values of older documents (plain, or the
// WebDAV "v1." scramble) stay as they are; a sealed value that cannot be opened stays sealed
// (and is logged), so saving again keeps it intact.
QCoro::Task<OpenedConfig> openConfigSecrets(Json document, LocalConfigEncryption& encryption);

// Whether a stored text is a sealed value (Base64 of bytes in the sealed format).
bool isSealedSecret(const QString& stored);

}  // namespace veldra
