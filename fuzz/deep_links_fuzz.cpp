// fuzz-libs: veldra_system
// fuzz-sources: app/shell/deep_links.cpp
// Fuzzes the links handed to the program (its launch arguments and a later start's): the
// inbox's choice of the application's own links, the install link's subscription address and
// its shown form. An accepted address is an http(s) address with a host and no control
// characters; the shown form hides no invisible character; the inbox holds a few at most.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "shell/deep_links.h"
#include "system/url_schemes.h"

namespace {

using namespace veldra;

void require(bool condition) {
  if (!condition) std::abort();
}

void checkAccepted(const QString& address) {
  for (const QChar c : address) require(c.category() != QChar::Other_Control);
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  require(url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty());
}

void checkShown(const QString& address) {
  const QString shown = shell::displayedInstallAddress(address);
  for (const char32_t code : shown.toUcs4()) {
    const auto category = QChar::category(code);
    require(category != QChar::Other_Control && category != QChar::Other_Format && category != QChar::Other_Surrogate &&
            category != QChar::Separator_Line && category != QChar::Separator_Paragraph);
  }
  // Only what is invisible is changed: a plain address is shown as it is.
  if (shown.size() == address.size()) require(shown == address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList arguments = text.split(u'\n');
  for (const QString& argument : arguments) {
    for (const auto mode : {QUrl::StrictMode, QUrl::TolerantMode}) {
      const QUrl link(argument.trimmed(), mode);
      if (const auto address = shell::acceptedInstallUrl(link)) {
        checkAccepted(*address);
        require(installConfigUrl(link).has_value());
      }
    }
    if (const auto address = shell::acceptedInstallAddress(argument)) {
      require(*address == argument);
      checkAccepted(*address);
    }
    checkShown(argument);
  }
  // The inbox before the root listens: only own links are held, never more than its limit.
  shell::DeepLinkInbox inbox;
  inbox.receiveArguments(arguments);
  require(inbox.held() <= shell::DeepLinkInbox::kMaxHeld);
  return 0;
}
