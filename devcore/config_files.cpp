#include "config_files.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <stdexcept>

namespace devcore {

namespace {

// Aliases share nodes in yaml-cpp's tree; turned into JSON they are copies. The copies are
// budgeted by nodes and scalar bytes against the text's size, as the application's reader
// does, and nesting is bounded, so a small alias bomb or a deep text cannot exhaust the core.
struct YamlBudget {
  std::size_t nodesLeft;
  std::size_t bytesLeft;
  void take(std::size_t nodes, std::size_t bytes) {
    if (nodes > nodesLeft || bytes > bytesLeft) {
      throw std::runtime_error("aliases expand to more than the configuration's limit");
    }
    nodesLeft -= nodes;
    bytesLeft -= bytes;
  }
};

Json convertYaml(const YAML::Node& n, YamlBudget& budget, int depth) {
  if (depth > kMaxNesting) throw std::runtime_error("collections nest too deeply");
  switch (n.Type()) {
    case YAML::NodeType::Map: {
      budget.take(1, 0);
      Json j = Json::object();
      for (const auto& kv : n) {
        if (!kv.first.IsScalar()) throw std::runtime_error("a mapping key is no text");
        const std::string& key = kv.first.Scalar();
        budget.take(1, key.size());
        j[key] = convertYaml(kv.second, budget, depth + 1);
      }
      return j;
    }
    case YAML::NodeType::Sequence: {
      budget.take(1, 0);
      Json j = Json::array();
      for (const auto& item : n) j.push_back(convertYaml(item, budget, depth + 1));
      return j;
    }
    case YAML::NodeType::Scalar: {
      const std::string v = n.Scalar();
      budget.take(1, v.size());
      if (n.Tag() == "!") return v;  // quoted
      if (v == "true") return true;
      if (v == "false") return false;
      if (v == "null" || v == "~") return nullptr;
      char* end = nullptr;
      const long long i = std::strtoll(v.c_str(), &end, 10);
      if (!v.empty() && end != nullptr && *end == '\0') return i;
      return v;
    }
    default:
      budget.take(1, 0);
      return nullptr;
  }
}

}  // namespace

Json yamlToJson(const YAML::Node& n, std::size_t textBytes) {
  YamlBudget budget{250'000 + 10 * textBytes, (16u << 20) + 10 * textBytes};
  return convertYaml(n, budget, 0);
}

namespace {
const QByteArray kSealHeader = QByteArray("VELDRA-CONFIG") + char(0x01);

}  // namespace

QByteArray openSealed(const QByteArray& bytes, const QByteArray& key) {
  if (!bytes.startsWith(kSealHeader)) return bytes;
  if (key.size() != 32) throw CoreError{"config_rejected", "the configuration is sealed and no key was given"};
  if (bytes.size() < kSealHeader.size() + 28) throw CoreError{"config_rejected", "sealed file is truncated"};
  const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.constData() + kSealHeader.size());
  const int len = int(bytes.size() - kSealHeader.size() - 28);
  QByteArray tag = bytes.right(16);
  QByteArray out(len, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, fin = 0;
  const bool ok =
      EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()), nonce) == 1 &&
      EVP_DecryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(kSealHeader.constData()),
                        int(kSealHeader.size())) == 1 &&
      EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n, nonce + 12, len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
      EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &fin) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw CoreError{"config_rejected", "the sealed configuration does not open with the given key"};
  return out;
}

Json parseYaml(const QByteArray& yaml, const QString& code) {
  try {
    return yamlToJson(YAML::Load(yaml.toStdString()), std::size_t(yaml.size()));
  } catch (const std::exception& e) {
    throw CoreError{code, QString::fromUtf8(e.what())};
  }
}

QByteArray layOverlay(const QByteArray& base, const QByteArray& overlay) {
  if (overlay.trimmed().isEmpty()) return base;
  try {
    YAML::Node laid = YAML::Load(base.toStdString());
    const YAML::Node over = YAML::Load(overlay.toStdString());
    if (!over.IsNull() && !over.IsMap()) throw CoreError{"config_rejected", "the overlay is not a map"};
    if (!laid.IsNull() && !laid.IsMap()) throw CoreError{"config_rejected", "the configuration is not a map"};
    if (laid.IsNull()) laid = YAML::Node(YAML::NodeType::Map);
    for (auto it = over.begin(); it != over.end(); ++it) laid[it->first.as<std::string>()] = it->second;
    YAML::Emitter out;
    out << laid;
    return QByteArray(out.c_str(), qsizetype(out.size()));
  } catch (const CoreError&) {
    throw;
  } catch (const std::exception& e) {
    throw CoreError{"config_rejected", QString::fromUtf8(e.what())};
  }
}

}  // namespace devcore
