#pragma once
// "manifest.json" beside the program: the SHA-256 of the core shipped with this build.

#include <QString>

#include <optional>

namespace veldra {

class CoreManifest {
 public:
  // `folder`: where "manifest.json" lies (the running program's folder by default).
  explicit CoreManifest(QString folder = {});

  // The "coreSha256" member when it is 64 characters of 0-9 and a-f; nothing otherwise
  // (missing, unreadable or bad file, missing or malformed member).
  std::optional<QString> readCoreSha256() const;

 private:
  QString folder_;
};

}  // namespace veldra
