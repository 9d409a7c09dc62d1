#include "shell/deep_links.h"

#include "system/url_schemes.h"

namespace veldra::shell {

namespace {

bool isOwnScheme(const QUrl& link) { return kUrlSchemes.contains(link.scheme().toLower()); }

}  // namespace

std::optional<QString> acceptedInstallUrl(const QUrl& link) {
  if (!link.isValid() || !isOwnScheme(link)) return std::nullopt;
  const auto url = installConfigUrl(link);
  if (!url) return std::nullopt;
  const QUrl address(*url, QUrl::StrictMode);
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty()) return std::nullopt;
  return url;
}

DeepLinkInbox& DeepLinkInbox::instance() {
  static DeepLinkInbox inbox;
  return inbox;
}

void DeepLinkInbox::receiveArguments(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    const QUrl link(argument.trimmed(), QUrl::StrictMode);
    if (link.isValid() && isOwnScheme(link)) receive(link);
  }
}

void DeepLinkInbox::receive(const QUrl& link) {
  if (!isOwnScheme(link)) return;
  if (delivering_) {
    appLinkStream().publish(link);
  } else {
    held_.push_back(link);
  }
}

void DeepLinkInbox::startDelivering() {
  delivering_ = true;
  auto held = std::move(held_);
  held_.clear();
  for (const QUrl& link : held) appLinkStream().publish(link);
}

}  // namespace veldra::shell
