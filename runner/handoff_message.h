#pragma once
// The message a later start hands to the running instance over its local socket, and the
// instance's one-line answer. The socket is owner-only, but what arrives on it is read as
// untrusted bytes: any line gives a list of texts (empty when it is not the message).

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace veldra::runner {

enum class LaunchAnswer { activated, refused, exiting };

// The longest message an instance reads; a sender that goes beyond it is cut off.
inline constexpr int kMaxHandoffMessage = 64 * 1024;

// One JSON line: {"arguments": [...]}.
QByteArray handoffMessage(const QStringList& arguments);
// The arguments of a received line; non-text entries become empty texts in their place.
QStringList handedOffArguments(const QByteArray& line);

QByteArray launchAnswerText(LaunchAnswer answer);
// The answer a start received (the whole reply up to its line end), none when it is unknown.
std::optional<LaunchAnswer> launchAnswerOf(const QByteArray& reply);

}  // namespace veldra::runner
