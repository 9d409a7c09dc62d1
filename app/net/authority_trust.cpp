/*
 * Verifies a server's certificate chain with OpenSSL against roots supplied by the caller. Each Qt
 * certificate is re-encoded as DER and parsed into an OpenSSL object: the authorities fill a fresh
 * store, the first chain entry is the one verified, and the rest serve as untrusted links for
 * building a path. Purpose and host are set on the context before the verification runs. A failure
 * at any step answers false.
 */
#include "net/authority_trust.h"

#include <QHostAddress>

#include <memory>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace veldra {

namespace {

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr toX509(const QSslCertificate& certificate) {
  const QByteArray der = certificate.toDer();
  // d2i_X509 advances the pointer it is given, so it gets this local copy.
  const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
  return X509Ptr(der.isEmpty() ? nullptr : d2i_X509(nullptr, &data, der.size()));
}

}  // namespace

bool chainEndsAtAuthority(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& authorities,
                          const QString& host) {
  if (chain.isEmpty() || authorities.isEmpty() || host.isEmpty()) return false;
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> untrusted(
      sk_X509_new_null(), [](STACK_OF(X509)* s) { sk_X509_pop_free(s, X509_free); });
  if (!store || !untrusted) return false;
  for (const QSslCertificate& authority : authorities) {
    X509Ptr x = toX509(authority);
    // The store takes its own reference, so x may be freed after each pass.
    if (!x || X509_STORE_add_cert(store.get(), x.get()) != 1) return false;
  }
  X509Ptr leaf = toX509(chain.first());
  if (!leaf) return false;
  for (qsizetype i = 1; i < chain.size(); ++i) {
    X509Ptr x = toX509(chain[i]);
    if (!x || sk_X509_push(untrusted.get(), x.get()) == 0) return false;
    x.release();  // owned by the stack now
  }
  // The context borrows the store, leaf and stack, so it is declared after them and destroyed
  // first.
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
  if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1) return false;
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
  // An address is matched against the certificate's IP entries, a name against its DNS names.
  const QString name = host.startsWith(u'[') && host.endsWith(u']') ? host.mid(1, host.size() - 2) : host;
  // "[::1]" has become "::1" here, which QHostAddress parses, so it takes the IP branch.
  const QByteArray text = name.toUtf8();
  const bool set = QHostAddress(name).isNull() ? X509_VERIFY_PARAM_set1_host(param, text.constData(), text.size()) == 1
                                               : X509_VERIFY_PARAM_set1_ip_asc(param, text.constData()) == 1;
  return set && X509_verify_cert(context.get()) == 1;
}

}  // namespace veldra
