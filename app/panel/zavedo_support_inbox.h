#pragma once
// The support chat service's web chat API, spoken directly so that agent replies are noticed
// while the support page is not loaded: visitor check, identity exchange, conversations and
// the reply-preview dismissal. It knows nothing of accounts: callers give the service origin,
// the inbox id and the token.

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "base/enum_table.h"
#include "base/exceptions.h"
#include "base/json.h"
#include "net/request.h"

namespace veldra {

class ZAvedoHttpClient;

enum class ZAvedoSupportInboxFailure { cancelled, expired, network, response };
template <>
struct EnumNames<ZAvedoSupportInboxFailure> {
  static constexpr std::array<std::pair<ZAvedoSupportInboxFailure, std::string_view>, 4> table{{
      {ZAvedoSupportInboxFailure::cancelled, "cancelled"},
      {ZAvedoSupportInboxFailure::expired, "expired"},
      {ZAvedoSupportInboxFailure::network, "network"},
      {ZAvedoSupportInboxFailure::response, "response"},
  }};
};

class ZAvedoSupportInboxException : public AppException {
 public:
  explicit ZAvedoSupportInboxException(ZAvedoSupportInboxFailure failure)
      : AppException(QStringLiteral("ZAvedoSupportInboxException(%1)").arg(QString::fromLatin1(wireName(failure).data()))),
        failure_(failure) {}
  ZAvedoSupportInboxFailure failure() const { return failure_; }

 private:
  ZAvedoSupportInboxFailure failure_;
};

// The conversations' answer: the newest agent reply as a preview object, and whether
// anything is unread.
struct ZAvedoSupportInboxResult {
  std::optional<Json> preview;
  bool unread = false;
};

// Text rules shared with the preview reader.
namespace support_text {
// The first `count` grapheme clusters of `text`.
QString graphemes(const QString& text, int count);
// A cluster of more than this many UTF-16 units (a base with thousands of combining marks)
// keeps only its base character where a bounded text is shown.
inline constexpr qsizetype kMaxClusterUnits = 32;
struct BoundedText {
  QString text;
  bool shortened = false;  // a cluster was cut to its base, or the unit bound left clusters out
};
// The first `count` grapheme clusters of `text`, in at most `maxUnits` UTF-16 units.
BoundedText graphemesWithin(const QString& text, int count, qsizetype maxUnits);
int graphemeCount(const QString& text);
// What graphemesWithin gives for `text` (collapsed first when `collapseSpace`), with whether the
// text has more than `count` clusters; read from the text's start only, so its cost does not
// grow with a long text (a message may carry megabytes of which a preview keeps a few).
struct LeadingText {
  QString text;
  bool shortened = false;
  bool more = false;
};
LeadingText leadingGraphemes(const QString& text, int count, qsizetype maxUnits, bool collapseSpace);
// Runs of white space become one space; trimmed.
QString collapse(const QString& text);
bool isUuid(const QString& text);
bool isValidToken(const QString& token);
// https, a host, no user information, no query or fragment, path empty or "/".
bool isServiceOrigin(const QUrl& url);
}  // namespace support_text

class ZAvedoSupportInbox {
 public:
  static constexpr qint64 kMaxBody = 2097152;
  static constexpr int kTimeoutMs = 12000;
  static constexpr int kHopTimeoutMs = 8000;

  // `client` carries the requests (tests give one that trusts their authority); none makes a
  // plain client of its own.
  explicit ZAvedoSupportInbox(std::shared_ptr<ZAvedoHttpClient> client = nullptr);
  ~ZAvedoSupportInbox();
  ZAvedoSupportInbox(const ZAvedoSupportInbox&) = delete;
  ZAvedoSupportInbox& operator=(const ZAvedoSupportInbox&) = delete;

  QCoro::Task<void> verifyVisitor(QUrl origin, QString inboxId, QString token, CancelToken cancel);
  // Gives the chat session token for a panel-issued identity token.
  QCoro::Task<QString> exchangeIdentity(QUrl origin, QString inboxId, QString identityToken, CancelToken cancel);
  QCoro::Task<ZAvedoSupportInboxResult> fetch(QUrl origin, QString inboxId, QString token, CancelToken cancel);
  QCoro::Task<bool> dismissReplyPreview(QUrl origin, QString inboxId, QString token, CancelToken cancel,
                                        QString conversationId, QString messageId);
  void close();
  bool closed() const { return closed_; }
  std::size_t activeRequests() const { return active_.size(); }

  // The reading of a conversations answer (exposed for tests of the selection rules).
  static ZAvedoSupportInboxResult parseConversations(const Json& answer, const QUrl& origin);

 private:
  QCoro::Task<Json> request(QUrl origin, QString inboxId, QString token, CancelToken cancel, QString path,
                            std::optional<Json> payload, bool signedExchange);
  ZAvedoHttpClient& client();

  std::shared_ptr<ZAvedoHttpClient> client_;
  std::set<std::shared_ptr<CancelToken>> active_;
  bool closed_ = false;
};

}  // namespace veldra
