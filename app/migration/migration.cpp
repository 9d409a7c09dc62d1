#include "migration/migration.h"

#include <algorithm>
#include <array>

#include "base/common_print.h"

namespace veldra {

Migration::Migration(MigrationStore& store, Conversion conversion) : store_(store), conversion_(std::move(conversion)) {
  if (!conversion_) {
    conversion_ = [](Json configMap, LegacyIds knownIds) {
      return convertLegacyData(std::move(configMap), std::move(knownIds));
    };
  }
}

bool Migration::isV0(const std::optional<Json>& document) {
  if (!document || !document->is_object()) return false;
  const auto it = document->find("proxiesStyle");
  return it != document->end() && !it->is_null();
}

std::optional<QString> Migration::getStoredDavPassword(const std::optional<Json>& document) {
  if (!document || !document->is_object()) return std::nullopt;
  auto it = document->find("davProps");
  if (it == document->end() || it->is_null()) it = document->find("dav");
  if (it == document->end() || !it->is_object()) return std::nullopt;
  const auto password = it->find("password");
  if (password == it->end() || !password->is_string()) return std::nullopt;
  const QString text = fromStd(password->get<std::string>());
  if (text.isEmpty()) return std::nullopt;
  return text;
}

QCoro::Task<Config> Migration::run() {
  std::optional<Json> document = co_await store_.getConfigMap();
  const bool hadDocument = document.has_value();
  auto migrating = migrate(std::move(document));
  Config config = co_await migrating;
  auto upgrading = upgrade(std::move(config), hadDocument);
  Config result = co_await upgrading;
  co_return result;
}

QCoro::Task<Config> Migration::migrate(std::optional<Json> document) {
  const qint64 version = co_await store_.getVersion();
  if (version > currentVersion) {
    throw StateError(QStringLiteral("Local data version %1 is newer than %2.").arg(version).arg(currentVersion));
  }
  if (version == currentVersion) {
    std::optional<Config> settings;
    if (!document) {
      settings = Config::realFromJson(std::nullopt);
    } else if (isV0(document)) {
      try {
        settings = Config::strictFromJson(*document);
      } catch (const std::exception& e) {
        // A legacy-shaped document the current reader rejects is converted like version 0.
        logWarning("Converting the stored settings again: " + compactError(e));
      }
    } else {
      settings = Config::realFromJson(document);
    }
    if (settings) {
      const std::optional<QString> storedDav = getStoredDavPassword(document);
      const bool plainDav = storedDav && settings->davProps && *storedDav == settings->davProps->password;
      // A document read with clear secrets is saved at once so they are stored sealed.
      if (plainDav || store_.storedConfigHadClearSecrets()) {
        // Without a local key the secrets cannot be sealed: they stay as they were and the
        // start goes on.
        bool saved = false;
        std::optional<QString> failure;
        try {
          auto save = store_.saveConfig(*settings);
          saved = co_await save;
        } catch (...) {
          failure = compactError(std::current_exception());
        }
        if (!saved && !failure && plainDav) {
          throw StateError(QStringLiteral("Failed to obfuscate the legacy WebDAV password"));
        }
        if (!saved) {
          logWarning(QStringLiteral("Could not store the settings' secrets sealed; they stay as they were") +
                     (failure ? QStringLiteral(": ") + *failure : QString()));
        }
      }
      Config read = std::move(*settings);
      co_return read;
    }
  }
  auto migrating = migrateData(std::move(document), version);
  Config migrated = co_await migrating;
  co_return migrated;
}

QCoro::Task<Config> Migration::migrateData(std::optional<Json> document, qint64 version) {
  MigrationData data;
  LegacyIds usedIds;
  bool fold = false;
  bool restored = false;
  if (version >= 0) {
    std::optional<Json> legacy = co_await store_.getClashConfigMap();
    if (isV0(document)) {
      Json copy = *document;
      if (legacy) {
        copy["patchClashConfig"] = *legacy;
        fold = true;
      }
      LegacyIds known = co_await store_.legacyIds();
      LegacyConversion converted = co_await conversion_(std::move(copy), known);
      data = std::move(converted.data);
      usedIds = std::move(converted.ids);
      // Every old id already has a recorded row: an earlier start restored these rows and
      // failed before it stored the version. Writing them again would change nothing but
      // their order keys and times.
      restored = !usedIds.isEmpty() && std::all_of(usedIds.keyValueBegin(), usedIds.keyValueEnd(), [&](const auto& kv) {
        const auto it = known.constFind(kv.first);
        return it != known.constEnd() && *it == kv.second;
      });
    } else if (!legacy) {
      data.configMap = document;
    } else {
      Json copy = document ? *document : Json::object();
      if (!copy.is_object()) copy = Json::object();
      if (!copy.contains("patchClashConfig")) copy["patchClashConfig"] = *legacy;
      fold = true;
      data.configMap = std::move(copy);
    }
  } else {
    data.configMap = document;
  }
  Config config = Config::realFromJson(data.configMap);
  if (!restored) {
    auto restoring = store_.restore(std::move(data), std::move(usedIds));
    co_await restoring;
  }
  auto save = store_.saveConfig(config);
  const bool saved = co_await save;
  if (saved) {
    if (fold) co_await store_.clearClashConfig();
    co_await store_.setVersion(currentVersion);
  } else {
    const bool available = co_await store_.isAvailable();
    // Unavailable preferences store nothing; the next start migrates again.
    if (available) throw StateError(QStringLiteral("Failed to save migrated preferences"));
  }
  co_return config;
}

QCoro::Task<Config> Migration::upgrade(Config config, bool hadDocument) {
  const qint64 applied = co_await store_.getUpgradeVersion();
  if (applied >= upgradeSteps) co_return config;
  using Step = Config (*)(Config);
  static constexpr std::array<Step, upgradeSteps> steps{resetThemeColors, keepGlassLook, followSystemColors,
                                                        turnOffSidebarBlur};
  Config result = config;
  if (hadDocument) {
    for (qint64 step = std::max<qint64>(applied + 1, 1); step <= upgradeSteps; ++step) {
      result = steps[std::size_t(step - 1)](std::move(result));
    }
  }
  if (!(result == config)) {
    auto save = store_.saveConfig(result);
    const bool saved = co_await save;
    if (!saved) co_return config;
  }
  co_await store_.setUpgradeVersion(upgradeSteps);
  co_return result;
}

Config resetThemeColors(Config config) {
  config.themeProps.primaryColor = 0xFF007AFF;
  config.themeProps.colorStyle = ColorStyle::vivid;
  config.themeProps.primaryColors = {0xFF007AFF, 0xFFCB30E0, 0xFFFF2D55, 0xFFFF383C,
                                     0xFFFF8D28, 0xFFFFCC00, 0xFF34C759, 0xFF8E8E93};
  return config;
}

Config keepGlassLook(Config config) {
  if (config.themeProps.liquidGlass == LiquidGlassMode::standard) config.themeProps.liquidGlass = LiquidGlassMode::ultra;
  return config;
}

Config followSystemColors(Config config) {
  const auto follow = [](qint64 color) -> qint64 {
    switch (color) {
      case 0xFFAF52DE: return 0xFFCB30E0;
      case 0xFFFF3B30: return 0xFFFF383C;
      case 0xFFFF9500: return 0xFFFF8D28;
      default: return color;
    }
  };
  auto& theme = config.themeProps;
  if (theme.primaryColor) theme.primaryColor = follow(*theme.primaryColor);
  std::vector<qint64> colors;
  for (qint64 color : theme.primaryColors) {
    const qint64 now = follow(color);
    if (std::find(colors.begin(), colors.end(), now) == colors.end()) colors.push_back(now);
  }
  theme.primaryColors = std::move(colors);
  return config;
}

Config turnOffSidebarBlur(Config config) {
  config.themeProps.sidebarBlur = false;
  return config;
}

}  // namespace veldra
