/*
 * Turns the bytes of a configuration file into JSON, or into YAML text with an overlay applied.
 * Sealed bytes are decrypted and authenticated first. The parser then pulls the plain text through
 * a stream view and pushes events into a builder, which keeps a stack of the open collections and
 * hands over the finished root. Trouble inside the builder is a std::runtime_error, which the
 * public function turns into a CoreError.
 */
#include "config_files.h"

#include <openssl/evp.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/parser.h>

#include <cstdlib>
#include <optional>
#include <istream>
#include <streambuf>
#include <unordered_map>
#include <vector>
#include <stdexcept>

namespace veldra::devcore {

namespace {

// YAML becomes JSON straight from the parser's events: no node tree of the whole text is built
// first (yaml-cpp's nodes cost tens of times the text). Aliases are copies of their anchor's
// value; the copies are budgeted by nodes and scalar bytes against the text's size, as the
// application's reader does, and nesting is bounded, so a small alias bomb or a deep text
// cannot exhaust the core.
class TextView : public std::streambuf {
 public:
  // setg wants a non-const pointer, but the buffer is only read. The view holds no copy, so `text`
  // must outlive it.
  explicit TextView(const QByteArray& text) {
    char* p = const_cast<char*>(text.constData());
    setg(p, p, p + text.size());
  }
};

class JsonFromEvents : public YAML::EventHandler {
 public:
  // A text of 1,000 bytes may become 250,000 + 10,000 = 260,000 nodes, so small files have room
  // for ordinary aliases while the ceiling grows with the text.
  explicit JsonFromEvents(std::size_t textBytes) : nodesLeft_(250'000 + 10 * textBytes), bytesLeft_((16u << 20) + 10 * textBytes) {}
  Json take() { return std::move(root_); }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t anchor) override { value(nullptr, anchor, 1, 0); }
  void OnAlias(const YAML::Mark&, YAML::anchor_t anchor) override {
    const auto it = anchors_.find(anchor);
    // An anchor is stored once its value is finished, so an alias inside the very collection it
    // names is not found and is refused here.
    if (it == anchors_.end()) throw std::runtime_error("an alias names no anchor");
    if (!stack_.empty() && stack_.back().value.is_object() && !stack_.back().key && it->second.value.is_string()) {
      take(1, it->second.bytes);
      stack_.back().key = it->second.value.get<std::string>();
      return;
    }
    value(Json(it->second.value), 0, it->second.nodes, it->second.bytes);
  }
  void OnScalar(const YAML::Mark&, const std::string& tag, YAML::anchor_t anchor, const std::string& v) override {
    // A mapping without a pending key takes this scalar as its key, unconverted: in `80: true` the
    // key stays the text "80" while the value becomes a boolean.
    if (!stack_.empty() && stack_.back().value.is_object() && !stack_.back().key) {
      take(1, v.size());
      stack_.back().key = v;
      if (anchor) anchors_[anchor] = Anchored{Json(v), 1, v.size()};
      return;
    }
    value(typed(tag, v), anchor, 1, v.size());
  }
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
    open(Json::array(), anchor);
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t anchor, YAML::EmitterStyle::value) override {
    open(Json::object(), anchor);
  }
  void OnMapEnd() override { close(); }

 private:
  struct Frame {
    Json value;
    std::optional<std::string> key;  // a mapping's key waiting for its value
    YAML::anchor_t anchor = 0;
    std::size_t nodes = 1;
    std::size_t bytes = 0;
  };
  struct Anchored {
    Json value;
    std::size_t nodes = 0;
    std::size_t bytes = 0;
  };

  // An integer is taken only when the whole text parses: `42` becomes a number, while `0x10` stops
  // at the x and stays text, as does `1.5`.
  static Json typed(const std::string& tag, const std::string& v) {
    if (tag == "!") return v;  // quoted
    if (v == "true") return true;
    if (v == "false") return false;
    if (v == "null" || v == "~") return nullptr;
    char* end = nullptr;
    const long long i = std::strtoll(v.c_str(), &end, 10);
    if (!v.empty() && end != nullptr && *end == '\0') return i;
    return v;
  }
  // Compares before subtracting, since both budgets are unsigned and would wrap around.
  void take(std::size_t nodes, std::size_t bytes) {
    if (nodes > nodesLeft_ || bytes > bytesLeft_) throw std::runtime_error("aliases expand to more than the configuration's limit");
    nodesLeft_ -= nodes;
    bytesLeft_ -= bytes;
  }
  void open(Json collection, YAML::anchor_t anchor) {
    if (!stack_.empty() && stack_.back().value.is_object() && !stack_.back().key) throw std::runtime_error("a mapping key is no text");
    if (int(stack_.size()) >= kMaxNesting) throw std::runtime_error("collections nest too deeply");
    take(1, 0);
    stack_.push_back(Frame{std::move(collection), std::nullopt, anchor});
  }
  // The contents were charged as they arrived, so the sum is not charged again: `[a, b]` costs 1 +
  // 1 + 1 nodes while it is read, and a later alias to it pays those 3 at once.
  void close() {
    Frame done = std::move(stack_.back());
    stack_.pop_back();
    value(std::move(done.value), done.anchor, done.nodes, done.bytes, false);
  }
  // A finished value: kept for its anchor and put into its collection (or made the document).
  void value(Json v, YAML::anchor_t anchor, std::size_t nodes, std::size_t bytes, bool fresh = true) {
    if (!stack_.empty() && stack_.back().value.is_object() && !stack_.back().key) throw std::runtime_error("a mapping key is no text");
    if (fresh) take(nodes, bytes);
    if (anchor) anchors_[anchor] = Anchored{v, nodes, bytes};
    if (stack_.empty()) {
      root_ = std::move(v);
      return;
    }
    Frame& parent = stack_.back();
    parent.nodes += nodes;
    parent.bytes += bytes;
    if (parent.value.is_array()) {
      parent.value.push_back(std::move(v));
    } else {
      // A repeated key overwrites the earlier value. Clearing the key makes the next scalar a key
      // again.
      parent.value[*parent.key] = std::move(v);
      parent.key.reset();
    }
  }

  std::size_t nodesLeft_;
  std::size_t bytesLeft_;
  std::vector<Frame> stack_;
  std::unordered_map<YAML::anchor_t, Anchored> anchors_;
  Json root_;
};

}  // namespace

namespace {
const QByteArray kSealHeader = QByteArray("VELDRA-CONFIG") + char(0x01);

}  // namespace

// Sealed bytes are a 14-byte header, a 12-byte nonce, the ciphertext and a 16-byte tag. The 28
// below is nonce plus tag, so a sealed file of 100 bytes holds 58 bytes of text.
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
  // OpenSSL needs this order: nonce length before nonce, header as authenticated data before the
  // ciphertext, tag before the final call. The second update overwrites `n`, which then is the
  // offset for the final call. A wrong key or altered bytes fail there, and `out` is discarded.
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
    // The first document, as a load of the text gives it, read in place.
    TextView view(yaml);
    std::istream in(&view);
    YAML::Parser parser(in);
    JsonFromEvents json(std::size_t(yaml.size()));
    parser.HandleNextDocument(json);
    return json.take();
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
    // Nothing is merged below the top level: `dns: {a: 1}` under an overlay `dns: {b: 2}` ends as
    // `dns: {b: 2}`.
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

}  // namespace veldra::devcore
