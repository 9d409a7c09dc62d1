// fuzz-libs: veldra_panel
// fuzz-options: -max_len=1048576 -timeout=5
// libFuzzer harness for the support service's messages: the inbox answer with its
// conversations, and the reply preview read from it (or from the page's "preview" message).
// The preview is painted on every repaint, so its bounds are checked: a cluster of combining
// marks as long as the input must not reach the card whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "panel/zavedo_support_client.h"
#include "panel/zavedo_support_inbox.h"

namespace {

void checkBounded(const std::optional<veldra::ZAvedoSupportPreview>& p) {
  if (!p) return;
  if (p->name.size() > veldra::ZAvedoSupportPreview::kMaxNameUnits) std::abort();
  if (p->text.size() > veldra::ZAvedoSupportPreview::kMaxTextUnits) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veldra;
  const char* text = reinterpret_cast<const char*>(data);
  try {
    const Json message = parseJson(text, text + size);
    checkBounded(ZAvedoSupportPreview::fromMessage(message));
    const ZAvedoSupportInboxResult inbox =
        ZAvedoSupportInbox::parseConversations(message, QUrl(QStringLiteral("https://support.example")));
    if (inbox.preview) checkBounded(ZAvedoSupportPreview::fromMessage(*inbox.preview));
  } catch (const JsonError&) {
  } catch (const ZAvedoSupportInboxException&) {
  }
  return 0;
}
