// The helper's Windows units exercised for real (run under Wine by the cross-check):
// SHA-256 through CNG, the process account SID, the confined core launch with its stderr
// reader, and the loopback server with its TCP-table owner check. Prints "N passed, N failed".

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform.h"
#include "service/hub/managed_core.h"
#include "service/hub/sha256.h"
#include "service/port_publication.h"
#include "service/server.h"
#include "service/windows/service_control.h"

using namespace veldra::helper;

namespace {

int passed = 0, failed = 0;

void check(bool ok, const std::string& what) {
  (ok ? passed : failed)++;
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
}

class MemoryPublisher : public PortPublisher {
 public:
  void publish(uint16_t p) override { port = p; }
  void remove() override {}
  uint16_t port = 0;
};

std::string httpGet(uint16_t port, const std::string& target) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string out;
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    char buf[4096];
    int n;
    while ((n = recv(s, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  }
  closesocket(s);
  return out;
}

bool waitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 300; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

}  // namespace

int main() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  check(sha256Hex("abc") == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "SHA-256 through CNG");

  std::string sid;
  try {
    sid = processAccountSid(GetCurrentProcessId());
  } catch (const HelperError& e) {
    std::printf("processAccountSid: %s\n", e.context().c_str());
  }
  check(sid.rfind("S-1-", 0) == 0, "process account SID: " + sid);
  const auto self = currentExecutablePath();
  check(self.extension() == ".exe", "own executable path: " + self.string());

  const auto coreDigest = [&] {
    std::ifstream in(self.parent_path() / "VELDRACore.exe", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return sha256Hex(s.str());
  }();
  auto log = std::make_shared<LogRing>();
  ManagedCoreHub hub(CoreHubConfig{coreDigest, [self] { return self; }}, log);
  const std::string address = std::string("\\\\.\\pipe\\CorvaneCore_") + std::string(32, '0');
  const std::string session(32, 'a');
  const StartOutcome started = hub.start({address, session});
  check(!started.failure, "confined core start" + (started.failure ? ": " + started.failure->message : std::string()));
  if (!started.failure) {
    check(waitFor([&] { return log->snapshot().find("second line") != std::string::npos; }), "core stderr lines in the log");
    check(hub.stop({session}).result == StopResult::stopped, "core stopped");
  }
  ManagedCoreHub wrong(CoreHubConfig{std::string(64, '0'), [self] { return self; }}, log);
  const StartOutcome refused = wrong.start({address, session});
  check(refused.failure && refused.failure->code == "coreVerificationFailed", "digest mismatch starts nothing");

  MemoryPublisher publisher;
  NoServiceStatus status;
  ServerOptions options;
  options.ownerSid = sid;
  options.ioThreads = 2;
  {
    HelperServer server(options, hub, publisher, status);
    try {
      server.start();
      const std::string reply = httpGet(server.port(), "/ping?coreSha256=" + coreDigest);
      check(reply.rfind("HTTP/1.1 200", 0) == 0, "owner-checked /ping: " + reply.substr(0, reply.find('\r')));
      server.shutdown();
    } catch (const HelperError& e) {
      check(false, "server start: " + e.context());
    }
  }
  {
    ServerOptions other = options;
    other.ownerSid = "S-1-5-18";
    HelperServer server(other, hub, publisher, status);
    server.start();
    check(httpGet(server.port(), "/logs").empty(), "another account's connection gets no reply");
    server.shutdown();
  }
  {
    ShutdownSignal signal;
    check(handleServiceControl(SERVICE_CONTROL_INTERROGATE, 0, nullptr, &signal) == NO_ERROR && !signal.isSet(),
          "interrogate answers 0 and changes nothing");
    bool others = true;
    for (DWORD control : {DWORD(SERVICE_CONTROL_PAUSE), DWORD(SERVICE_CONTROL_SHUTDOWN), DWORD(SERVICE_CONTROL_PRESHUTDOWN), DWORD(200)}) {
      others = others && handleServiceControl(control, 0, nullptr, &signal) == ERROR_CALL_NOT_IMPLEMENTED;
    }
    check(others && !signal.isSet(), "pause, shutdown and user-defined controls answer 120");
    check(handleServiceControl(SERVICE_CONTROL_STOP, 0, nullptr, &signal) == NO_ERROR && signal.isSet(),
          "stop sets the shutdown signal");
    check(handleServiceControl(SERVICE_CONTROL_STOP, 0, nullptr, &signal) == NO_ERROR, "a second stop answers 0");
  }
  {
    auto publisher = makePortPublisher({});
    const wchar_t* key = L"SYSTEM\\CurrentControlSet\\Services\\VELDRAHelperService\\Runtime";
    DWORD value = 0, size = sizeof value;
    try {
      publisher->publish(4321);
      const LSTATUS read = RegGetValueW(HKEY_LOCAL_MACHINE, key, L"Port", RRF_RT_REG_DWORD, nullptr, &value, &size);
      check(read == ERROR_SUCCESS && value == 4321, "port published in the volatile runtime key");
    } catch (const HelperError& e) {
      check(false, "port publication: " + e.context());
    }
    publisher->remove();
    HKEY opened = nullptr;
    check(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &opened) == ERROR_FILE_NOT_FOUND, "runtime key removed");
    if (opened) RegCloseKey(opened);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed ? 1 : 0;
}
