/*
 * Looks up the core's digest afresh on each call, so a changed manifest is seen; each check that
 * fails ends in nullopt.
 */
#include "core/core_manifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace veldra {

CoreManifest::CoreManifest(QString folder) : folder_(std::move(folder)) {}

std::optional<QString> CoreManifest::readCoreSha256() const {
  // Resolved here, not in the constructor, because applicationDirPath() needs a live
  // QCoreApplication.
  const QString folder = folder_.isEmpty() ? QCoreApplication::applicationDirPath() : folder_;
  QFile file(QDir(folder).filePath("manifest.json"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  // With exceptions off, bad JSON gives a discarded value, which is_object() then refuses.
  nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  const auto it = doc.find("coreSha256");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  const QString digest = QString::fromStdString(it->get<std::string>());
  static const QRegularExpression lowerHex(QStringLiteral("^[0-9a-f]{64}$"));
  if (!lowerHex.match(digest).hasMatch()) return std::nullopt;
  return digest;
}

}  // namespace veldra
