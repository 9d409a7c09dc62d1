#pragma once
// Links handed to the program (its own launch arguments and those later starts hand over):
// only links of the application's URL schemes go on to the link stream, and they wait there
// until the root listens. An install link is acted on only when its subscription address is
// an http(s) address with a host.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

namespace veldra::shell {

// The address an install link asks to add, or none: the link must be of one of the
// application's schemes, with the host "install-config" and an http(s) `url` with a host.
std::optional<QString> acceptedInstallUrl(const QUrl& link);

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

 private:
  std::vector<QUrl> held_;
  bool delivering_ = false;
};

}  // namespace veldra::shell
