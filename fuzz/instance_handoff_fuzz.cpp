// fuzz-libs: veldra_system
// fuzz-sources: runner/handoff_message.cpp app/shell/deep_links.cpp
// Fuzzes what a running instance reads from a later start over its local socket: the hand-off
// line (as the instance reads it, at most one line of the size limit) and the arguments in it,
// which go to the link inbox; and the one-line answer a start reads back. Any bytes give a
// list of texts, a start's message reads back to the arguments it sent, and the inbox
// holds a few links at most.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QStringList>

#include "runner/handoff_message.h"
#include "shell/deep_links.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace veldra;
  if (size > runner::kMaxHandoffMessage + 16) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype end = bytes.indexOf('\n');
  const QByteArray line = bytes.left(end < 0 ? runner::kMaxHandoffMessage : std::min<qsizetype>(end + 1, runner::kMaxHandoffMessage));

  const QStringList arguments = runner::handedOffArguments(line);
  // What a start sends (launch arguments are UTF-8 texts) reads back as it was sent.
  const bool text = std::all_of(arguments.begin(), arguments.end(),
                                [](const QString& a) { return QString::fromUtf8(a.toUtf8()) == a; });
  if (text) require(runner::handedOffArguments(runner::handoffMessage(arguments)) == arguments);
  shell::DeepLinkInbox inbox;
  inbox.receiveArguments(arguments);
  require(inbox.held() <= shell::DeepLinkInbox::kMaxHeld);

  if (const auto answer = runner::launchAnswerOf(bytes)) require(runner::launchAnswerText(*answer) == bytes);
  return 0;
}
