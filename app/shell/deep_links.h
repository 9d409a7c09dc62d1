#pragma once
// Links handed to the program (its own launch arguments and those later starts hand over):
// only links of the application's URL schemes go on to the link stream, and they wait there
// until the root listens (a few at most). An install link is acted on only when its
// subscription address is a valid http(s) address with a host.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

namespace veldra::shell {

// The address an install link asks to add, or none: the link must be of one of the
// application's schemes, with the host "install-config" and an http(s) `url` with a host.
std::optional<QString> acceptedInstallUrl(const QUrl& link);
// The same check of the address alone: a valid http(s) address with a host and without
// control characters.
std::optional<QString> acceptedInstallAddress(const QString& url);
// The address as a question shows it: invisible characters (bidirectional overrides and
// other format and control characters, line separators) percent-encoded, so what the user
// reads is the address that will be fetched.
QString displayedInstallAddress(const QString& url);

class DeepLinkInbox {
 public:
  static DeepLinkInbox& instance();

  // Takes the links among launch arguments; anything else is ignored (and not logged: an
  // argument may carry a secret).
  void receiveArguments(const QStringList& arguments);
  void receive(const QUrl& link);
  // From now on links go to the link stream at once; the held ones go first.
  void startDelivering();
  void stopDelivering() { delivering_ = false; }
  std::size_t held() const { return held_.size(); }

  // Links held before the root listens; beyond it the oldest go (each would be a question).
  static constexpr std::size_t kMaxHeld = 8;

 private:
  std::vector<QUrl> held_;
  std::size_t dropped_ = 0;
  bool delivering_ = false;
};

}  // namespace veldra::shell
