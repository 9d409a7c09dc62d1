#pragma once
// Local servers for the networking tests: HTTP and HTTPS servers on 127.0.0.1 with an
// ephemeral port (HTTPS certificates from a certificate authority made at test time), and
// an HTTP proxy that tunnels CONNECT and forwards plain requests.

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "net/http_overrides.h"
#include "support/test_support.h"

namespace veldra::test {

// A certificate authority and one server certificate for 127.0.0.1 and localhost.
class TestCa {
 public:
  // Every authority gets its own name: the process trust store keeps earlier ones, and two
  // roots with one name would confuse chain building.
  explicit TestCa(const char* name = "VELDRA Test CA") {
    static std::atomic<int> count{0};
    const std::string unique = std::string(name) + " " + std::to_string(++count);
    caKey_ = EVP_EC_gen("P-256");
    ca_ = makeCert(caKey_, nullptr, caKey_, unique.c_str(), true, 1);
    serverKey_ = EVP_EC_gen("P-256");
    server_ = makeCert(serverKey_, ca_, caKey_, "127.0.0.1", false, 2);
  }
  ~TestCa() {
    X509_free(server_);
    X509_free(ca_);
    EVP_PKEY_free(serverKey_);
    EVP_PKEY_free(caKey_);
  }
  TestCa(const TestCa&) = delete;
  TestCa& operator=(const TestCa&) = delete;

  X509* serverCert() const { return server_; }
  EVP_PKEY* serverKey() const { return serverKey_; }
  QByteArray caPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, ca_);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(n));
    BIO_free(bio);
    return pem;
  }
  QSslCertificate caCertificate() const { return QSslCertificate(caPem(), QSsl::Pem); }
  // The server's key as PEM text (its certificate: serverCertificate().toPem()).
  QByteArray serverKeyPem() const {
    unsigned char* der = nullptr;
    const int n = i2d_PrivateKey(serverKey_, &der);
    const QSslKey key(QByteArray(reinterpret_cast<const char*>(der), n > 0 ? n : 0), QSsl::Ec, QSsl::Der);
    OPENSSL_free(der);
    return key.toPem();
  }
  QSslCertificate serverCertificate() const { return certificateOf(server_); }
  // Another server certificate of this authority: `san` as in the extension's text, valid from
  // `from` to `to` seconds from now.
  QSslCertificate issue(const char* san, long from, long to) const {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = makeCert(key, ca_, caKey_, "127.0.0.1", false, 3, san, from, to);
    const QSslCertificate out = certificateOf(cert);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
  }
  // A server certificate for 127.0.0.1 and localhost that signs itself.
  static QSslCertificate selfSigned() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = makeCert(key, nullptr, key, "127.0.0.1", false, 4);
    const QSslCertificate out = certificateOf(cert);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
  }
  // Writes the authority as a PEM bundle a client can be told to trust; false when it could not.
  bool writePem(const QString& path) const {
    QFile f(path);
    const QByteArray pem = caPem();
    return f.open(QIODevice::WriteOnly) && f.write(pem) == pem.size();
  }

 private:
  static void addExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  static QSslCertificate certificateOf(X509* cert) {
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    const QSslCertificate out(QByteArray(reinterpret_cast<const char*>(der), n > 0 ? n : 0), QSsl::Der);
    OPENSSL_free(der);
    return out;
  }
  static X509* makeCert(EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, const char* cn, bool isCa, long serial,
                        const char* san = "IP:127.0.0.1,DNS:localhost", long from = -3600, long to = 86400) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), from);
    X509_gmtime_adj(X509_getm_notAfter(cert), to);
    X509_set_pubkey(cert, key);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : subject);
    if (isCa) {
      addExt(cert, issuer, NID_basic_constraints, "critical,CA:TRUE");
      addExt(cert, issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
      addExt(cert, issuer, NID_subject_key_identifier, "hash");
    } else {
      addExt(cert, issuer, NID_basic_constraints, "CA:FALSE");
      addExt(cert, issuer, NID_key_usage, "critical,digitalSignature,keyAgreement");
      addExt(cert, issuer, NID_ext_key_usage, "serverAuth");
      addExt(cert, issuer, NID_subject_alt_name, san);
    }
    X509_sign(cert, issuerKey, EVP_sha256());
    return cert;
  }
  EVP_PKEY* caKey_ = nullptr;
  X509* ca_ = nullptr;
  EVP_PKEY* serverKey_ = nullptr;
  X509* server_ = nullptr;
};

// An httplib server on 127.0.0.1 running in its own thread. Stalling handlers must watch
// `released()` so that stop() finishes promptly.
// The core's bundle holding `ca` alone, trusted the way the program trusts it at start; the
// process default is put back at the end.
class ScopedCoreRoots {
 public:
  explicit ScopedCoreRoots(const TestCa& ca) {
    const QString bundle = dir_.filePath(QStringLiteral("ca-certificates.crt"));
    if (ca.writePem(bundle)) runSync(trustCoreRoots(bundle));
  }
  ~ScopedCoreRoots() { QSslConfiguration::setDefaultConfiguration(saved_); }
  ScopedCoreRoots(const ScopedCoreRoots&) = delete;
  ScopedCoreRoots& operator=(const ScopedCoreRoots&) = delete;

 private:
  QSslConfiguration saved_ = QSslConfiguration::defaultConfiguration();
  QTemporaryDir dir_;
};

class LocalServer {
 public:
  LocalServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") {}
  explicit LocalServer(const TestCa& ca)
      : server_(std::make_unique<httplib::SSLServer>(ca.serverCert(), ca.serverKey())), scheme_("https") {}
  ~LocalServer() { stop(); }

  httplib::Server& on() { return *server_; }
  void start() {
    server_->set_keep_alive_max_count(1);  // no idle keep-alive connection delays stop()
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    released_ = true;
    if (thread_.joinable()) {
      server_->stop();
      thread_.join();
    }
  }
  int port() const { return port_; }
  QString url(const QString& path) const {
    return QString::fromLatin1(scheme_) + QStringLiteral("://127.0.0.1:") + QString::number(port_) + path;
  }
  bool released() const { return released_; }
  // Holds a handler until the server stops or the client goes away.
  void stall(httplib::DataSink& sink) const {
    while (!released_ && sink.is_writable()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  const char* scheme_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> released_{false};
};

// An HTTP proxy on the test's event loop: CONNECT is tunnelled, absolute-form requests are
// forwarded in origin form. With `requireAuth` set it answers 407 until the matching
// Proxy-Authorization arrives.
class TestProxy : public QObject {
 public:
  explicit TestProxy(QByteArray requireAuth = {}) : requireAuth_(std::move(requireAuth)) {
    server_.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) accept(s);
    });
  }
  int port() const { return server_.serverPort(); }
  QStringList requestLines() const { return lines_; }
  QStringList authorizations() const { return auths_; }

 private:
  void accept(QTcpSocket* client) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    QObject::connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
      if (client->property("piped").toBool()) return;
      buffer->append(client->readAll());
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      const QByteArray head = buffer->left(end + 4);
      const QByteArray rest = buffer->mid(end + 4);
      const QList<QByteArray> headLines = head.split('\n');
      const QByteArray first = headLines.value(0).trimmed();
      QByteArray auth;
      for (const QByteArray& l : headLines) {
        if (l.toLower().startsWith("proxy-authorization:")) auth = l.mid(20).trimmed();
      }
      lines_.push_back(QString::fromLatin1(first));
      auths_.push_back(QString::fromLatin1(auth));
      if (!requireAuth_.isEmpty() && auth != "Basic " + requireAuth_.toBase64()) {
        client->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                      "Content-Length: 0\r\n\r\n");
        buffer->clear();
        return;
      }
      const QList<QByteArray> parts = first.split(' ');
      QByteArray hostPort;
      QByteArray forward;
      if (parts.value(0) == "CONNECT") {
        hostPort = parts.value(1);
      } else {
        const QByteArray target = parts.value(1);  // http://host:port/path
        const qsizetype hostStart = target.indexOf("://") + 3;
        const qsizetype pathStart = target.indexOf('/', hostStart);
        hostPort = target.mid(hostStart, pathStart - hostStart);
        QByteArray rewritten = parts.value(0) + ' ' + target.mid(pathStart) + ' ' + parts.value(2) + "\r\n";
        forward = rewritten + head.mid(headLines.value(0).size() + 1) + rest;
      }
      const qsizetype colon = hostPort.lastIndexOf(':');
      auto* upstream = new QTcpSocket(client);
      client->setProperty("piped", true);
      const bool isConnect = parts.value(0) == "CONNECT";
      QObject::connect(upstream, &QTcpSocket::connected, client, [client, upstream, isConnect, forward, rest] {
        if (isConnect) {
          client->write("HTTP/1.1 200 Connection established\r\n\r\n");
          if (!rest.isEmpty()) upstream->write(rest);
        } else {
          upstream->write(forward);
        }
        if (client->bytesAvailable()) upstream->write(client->readAll());
      });
      QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
      QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
        if (upstream->state() == QAbstractSocket::ConnectedState) upstream->write(client->readAll());
      });
      QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
      QObject::connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
      upstream->connectToHost(QString::fromLatin1(hostPort.left(colon)), quint16(hostPort.mid(colon + 1).toInt()));
    });
  }

  QTcpServer server_;
  QByteArray requireAuth_;
  QStringList lines_;
  QStringList auths_;
};

// A state reader whose values the test sets.
class FakeStateReader : public HttpStateReader {
 public:
  HttpStateSnapshot state;
  HttpStateSnapshot read() const override { return state; }
};

}  // namespace veldra::test

#include <QDir>
#include <QUuid>

#include "base/app_path.h"

namespace veldra::test {

// Application folders under one scratch root.
inline AppFolderSources scratchFolders(const QString& root) {
  auto folder = [root](QString name) {
    return [root, name]() -> QCoro::Task<QString> {
      const QString path = QDir(root).filePath(name);
      QDir().mkpath(path);
      co_return path;
    };
  };
  AppFolderSources s;
  s.data = folder(QStringLiteral("data"));
  s.download = folder(QStringLiteral("downloads"));
  s.temporary = folder(QStringLiteral("tmp"));
  s.cache = folder(QStringLiteral("cache"));
  s.executableDir = [root] { return QDir(root).filePath(QStringLiteral("bin")); };
  s.uniqueId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
  return s;
}

}  // namespace veldra::test
