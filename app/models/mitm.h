#pragma once
// The MITM section of the settings patch and the core's "mitm" section built from it.

#include <QString>
#include <QStringList>

#include <optional>

#include "base/json.h"

namespace veldra {

// The MITM rule lists merged from the patch's host names and the installed modules.
struct MitmRules {
  QStringList hostname;
  QStringList urlRewrite;
  QStringList headerRewrite;
  QStringList bodyRewrite;
  QStringList mapLocal;
  QStringList script;

  bool operator==(const MitmRules&) const = default;
  Json toJson() const;
};

struct Mitm {
  bool enable = false;
  QStringList hostname;
  bool skipServerCertVerify = false;
  bool autoQuicBlock = true;
  bool h2 = false;
  bool decryptUntrusted = false;
  std::optional<QString> trustedFingerprint;
  bool capture = false;
  std::optional<qint64> captureEntries;

  bool operator==(const Mitm&) const = default;

  static Mitm fromJson(const Json& json);
  Json toJson() const;
  // The core's "mitm" section: switches, merged rule lists, TLS decryption and limits.
  Json coreJson(const MitmRules& rules) const;
  QString toString() const;
};

}  // namespace veldra
