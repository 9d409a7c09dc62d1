// veldra-devpanel --data DIR --port N --tls-dir DIR [--demo-password P]
// The development panel on https://127.0.0.1:N over the data folder DIR, with the services
// socket on port N + 1. Exit codes: 1 usage or certificates, 2 port in use, 3 database.
#include <openssl/pem.h>

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "dev_panel.h"
#include "devpanel/support/support_service.h"

using veldra::devpanel::DevPanel;
using veldra::devpanel::DevPanelOptions;
using veldra::devpanel::SupportService;

namespace {

// A stop signal writes to this pipe; the event loop reads it and quits.
int stopPipe[2] = {-1, -1};

void requestStop(int) {
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], "x", 1);
  errno = saved;
}

// The live-support service on the panel's own server, under its own origin (the same port by
// the name "localhost", which the certificate holds too): the chat frame is then another site
// than the panel's pages. It accepts the identities the panel signs.
std::unique_ptr<SupportService> installSupport(httplib::Server& server, DevPanel& panel, int port) {
  auto service = std::make_unique<SupportService>(SupportService::Options{});
  service->install(server);
  SupportService* s = service.get();
  panel.setSupport("https://localhost:" + std::to_string(port), service->inboxId(),
                   [s](const std::string& jwt, const std::string& session, const std::string& name) {
                     s->registerIdentity(jwt, session, name);
                   });
  return service;
}

int usage() {
  std::fprintf(stderr, "usage: veldra-devpanel --data DIR --port N --tls-dir DIR [--demo-password P]\n");
  return 1;
}

template <typename T, typename F>
T* readPem(const std::string& path, F read) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return nullptr;
  T* value = read(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string data, tlsDir, demoPassword = "veldra-demo";
  bool resetDemo = false;
  int port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (arg == "--data") data = value;
    else if (arg == "--tls-dir") tlsDir = value;
    else if (arg == "--demo-password") demoPassword = value, resetDemo = true;
    else if (arg == "--port") port = std::atoi(value.c_str());
    else return usage();
  }
  if (data.empty() || tlsDir.empty() || port < 1 || port > 65534 || demoPassword.empty()) return usage();
  X509* certificate = readPem<X509>(tlsDir + "/server.pem", PEM_read_X509);
  EVP_PKEY* key = readPem<EVP_PKEY>(tlsDir + "/server.key", PEM_read_PrivateKey);
  if (!certificate || !key) {
    std::fprintf(stderr, "veldra-devpanel: cannot read %s/server.pem and server.key\n", tlsDir.c_str());
    return 1;
  }
  if (!QDir().mkpath(QString::fromStdString(data))) {
    std::fprintf(stderr, "veldra-devpanel: cannot create the data folder %s\n", data.c_str());
    return 3;
  }
  // Its database holds sessions, tokens and password hashes: the owner's alone (a link to a
  // folder elsewhere is left as it is).
  struct stat folder {};
  if (::lstat(data.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid()) ::chmod(data.c_str(), 0700);
  DevPanelOptions options;
  options.database = data + "/devpanel.sqlite";
  options.port = port;
  options.certificate = certificate;
  options.key = key;
  options.demoPassword = demoPassword;
  options.resetDemoPassword = resetDemo;
  options.dataDir = data;
  options.passwordIterations = 600;
  options.console = [](const std::string& line) {
    std::printf("veldra-devpanel: %s\n", line.c_str());
    std::fflush(stdout);
  };
  std::unique_ptr<DevPanel> panel;
  try {
    panel = std::make_unique<DevPanel>(options);
  } catch (const veldra::devpanel::PortInUse& e) {
    std::fprintf(stderr, "veldra-devpanel: port %d is in use by another program\n", e.port);
    return 2;
  } catch (const veldra::devpanel::StoreError& e) {
    std::fprintf(stderr, "veldra-devpanel: the database %s cannot be used: %s\n", options.database.c_str(), e.what());
    return 3;
  }
  if (!panel->socket(port + 1).listening()) {
    std::fprintf(stderr, "veldra-devpanel: port %d is in use by another program\n", port + 1);
    return 2;
  }
  std::unique_ptr<SupportService> support = installSupport(panel->server(0), *panel, port);
  panel->start();
  std::printf("veldra-devpanel: serving https://127.0.0.1:%d\n", port);
  std::printf("veldra-devpanel: demo sign-in %s / %s%s\n", DevPanel::kDemoEmail, demoPassword.c_str(),
              resetDemo ? "" : " (unless changed in the program since)");
  std::printf("veldra-devpanel: email codes are written to %s/email-codes.txt\n", data.c_str());
  std::fflush(stdout);
  if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("veldra-devpanel: pipe");
    return 1;
  }
  QSocketNotifier stopped(stopPipe[0], QSocketNotifier::Read);
  QObject::connect(&stopped, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  std::signal(SIGTERM, requestStop);
  std::signal(SIGINT, requestStop);
  const int code = app.exec();
  support->shutdown();  // its live channels hold server workers
  panel.reset();
  X509_free(certificate);
  EVP_PKEY_free(key);
  return code;
}
