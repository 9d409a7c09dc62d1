#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <sstream>

#include "command_line.h"
#include "helper_error.h"
#include "helper_test_support.h"
#include "platform.h"
#include "service/peer/owner_check.h"

namespace veldra::helper {
namespace {

// A service manager with scripted answers and a fake clock (each sleep advances it).
class FakeServiceManager : public ServiceManager {
 public:
  ScOutcome openManager(bool forCreate) override {
    calls.push_back(forCreate ? "openManager(create)" : "openManager");
    return managerOpen;
  }
  void closeManager() override { calls.push_back("closeManager"); }
  ScOutcome openService(bool forRemoval) override {
    calls.push_back(forRemoval ? "openService(removal)" : "openService(query)");
    if (!forRemoval && !deletionOpens.empty()) {
      auto o = deletionOpens.front();
      deletionOpens.pop_front();
      return o;
    }
    return forRemoval ? existing : ScOutcome{ScResult::doesNotExist, std::nullopt};
  }
  void closeService() override {}
  ScOutcome queryBinaryPath(std::optional<std::string>& path) override {
    path = registeredPath;
    return {};
  }
  ScOutcome queryState(int& state) override {
    calls.push_back("query");
    state = states.size() > 1 ? states.front() : states.back();
    if (states.size() > 1) states.pop_front();
    return {};
  }
  ScOutcome sendStop(int& state) override {
    calls.push_back("stop");
    state = 3;
    return stopAnswer;
  }
  ScOutcome deleteService() override {
    calls.push_back("delete");
    return {};
  }
  ScOutcome createService(const std::string& binaryPath) override {
    calls.push_back("create " + binaryPath);
    return {};
  }
  ScOutcome configureRecovery() override {
    calls.push_back("recovery");
    return {};
  }
  ScOutcome startService() override {
    calls.push_back("start");
    return startAnswer;
  }
  std::chrono::steady_clock::time_point now() override { return clock; }
  void sleep(std::chrono::milliseconds d) override { clock += d; }

  ScOutcome managerOpen;
  ScOutcome existing{ScResult::doesNotExist, std::nullopt};
  std::deque<ScOutcome> deletionOpens;
  std::optional<std::string> registeredPath;
  std::deque<int> states{4};
  ScOutcome stopAnswer;
  ScOutcome startAnswer;
  std::vector<std::string> calls;
  std::chrono::steady_clock::time_point clock{};
};

struct Cli {
  FakeServiceManager manager;
  std::string ownPath = "/opt/veldra/VELDRAHelperService";
  bool protectedLocation = true;
  std::vector<std::string> services;
  InstallPlatform platform() {
    InstallPlatform p;
    p.executablePath = [this] { return std::filesystem::path(ownPath); };
    p.isProtected = [this](const std::filesystem::path&) { return protectedLocation; };
    p.accountSid = [](uint32_t pid) -> std::string {
      if (pid == 99) throw HelperError::fromOs(3);
      return "S-1-5-21-" + std::to_string(pid);
    };
    p.serviceManager = &manager;
    p.runService = [this](const std::string& sid) {
      services.push_back(sid);
      return 0;
    };
    return p;
  }
  std::pair<int, std::string> run(std::vector<std::string> args) {
    std::ostringstream err;
    const int code = helperMain(args, platform(), err);
    return {code, err.str()};
  }
};

TEST(CommandLineTest, ArgumentForms) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string error;
  } cases[] = {
      {{}, 1, "Error: the helper service was registered without an owner; reinstall it\n"},
      {{"install"}, 1, "Error: install takes exactly --owner-pid <pid>\n"},
      {{"install", "--owner-pid"}, 1, "Error: install takes exactly --owner-pid <pid>\n"},
      {{"install", "--pid", "5"}, 1, "Error: install takes exactly --owner-pid <pid>\n"},
      {{"install", "--owner-pid", "5", "6"}, 1, "Error: install takes exactly --owner-pid <pid>\n"},
      {{"install", "--owner-pid", "0"}, 1, "Error: --owner-pid is not a process ID\n"},
      {{"install", "--owner-pid", "-5"}, 1, "Error: --owner-pid is not a process ID\n"},
      {{"install", "--owner-pid", "4294967296"}, 1, "Error: --owner-pid is not a process ID\n"},
      {{"install", "--owner-pid", "12a"}, 1, "Error: --owner-pid is not a process ID\n"},
      {{"install", "--owner-pid", "+"}, 1, "Error: --owner-pid is not a process ID\n"},
      {{"uninstall", "now"}, 1, "Error: unknown helper command: uninstall\n"},
      {{"--owner-sid"}, 1, "Error: unknown helper command: --owner-sid\n"},
      {{"bogus\xff"}, 1, "Error: unknown helper command: bogus\xEF\xBF\xBD\n"},
      {{"--owner-sid", "S-1-5-"}, 1, "Error: --owner-sid is not a SID\n"},
      {{"--owner-sid", "S-1-"}, 1, "Error: --owner-sid is not a SID\n"},
      {{"--owner-sid", "S-1-5-x"}, 1, "Error: --owner-sid is not a SID\n"},
      {{"--owner-sid", "S-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16-17"}, 1, "Error: --owner-sid is not a SID\n"},
      {{"--owner-sid", "S-1-5-18"}, 0, ""},
      {{"--owner-sid", "S-1-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"}, 0, ""},
      {{"install", "--owner-pid", "+42"}, 0, ""},
      {{"install", "--owner-pid", "0042"}, 0, ""},
      {{"uninstall"}, 0, ""},
  };
  for (const auto& c : cases) {
    Cli cli;
    const auto [code, err] = cli.run(c.args);
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(code, c.code) << shown;
    EXPECT_EQ(err, c.error) << shown;
  }
  EXPECT_EQ(parseOwnerPid("+42"), 42u);
  EXPECT_EQ(parseOwnerPid("4294967295"), 4294967295u);
}

TEST(CommandLineTest, InstallRegistersForTheOwnersAccount) {
  Cli cli;
  cli.ownPath = "/opt/my veldra/VELDRAHelperService";
  cli.manager.states = {2, 2, 4};
  const auto [code, err] = cli.run({"install", "--owner-pid", "+42"});
  EXPECT_EQ(code, 0) << err;
  EXPECT_EQ(cli.manager.calls,
            (std::vector<std::string>{"openManager(create)", "openService(removal)",
                                      "create \"/opt/my veldra/VELDRAHelperService\" --owner-sid S-1-5-21-42",
                                      "recovery", "start", "query", "query", "query", "closeManager"}));
}

TEST(CommandLineTest, InstallFailuresCarryTheirContext) {
  {
    Cli cli;
    const auto [code, err] = cli.run({"install", "--owner-pid", "99"});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "Error: read the account of process 99\n\nCaused by:\n    " + osErrorText(3) + "\n");
  }
  {
    Cli cli;
    cli.protectedLocation = false;
    EXPECT_EQ(cli.run({"--owner-sid", "S-1-5-18"}).second,
              "Error: TUN requires an administrator-protected installation directory\n");
    EXPECT_TRUE(cli.services.empty());
  }
  {
    // Another installation's registration is left alone.
    Cli cli;
    cli.manager.existing = {};
    cli.manager.registeredPath = "\"C:\\Other\\VELDRAHelperService.exe\" --owner-sid S-1-5-18";
    EXPECT_EQ(cli.run({"uninstall"}).second, "Error: a different installation owns the VELDRA Helper service\n");
    EXPECT_EQ(std::count(cli.manager.calls.begin(), cli.manager.calls.end(), "delete"), 0);
  }
  {
    Cli cli;
    cli.manager.states = {1};
    EXPECT_EQ(cli.run({"install", "--owner-pid", "7"}).second, "Error: helper service stopped during startup\n");
  }
  {
    Cli cli;
    cli.manager.states = {2};
    EXPECT_EQ(cli.run({"install", "--owner-pid", "7"}).second,
              "Error: timed out waiting for helper service to run from StartPending\n");
    EXPECT_EQ(cli.manager.clock.time_since_epoch(), std::chrono::seconds(10));
  }
  {
    Cli cli;
    cli.manager.managerOpen = {ScResult::failed, 5};
    EXPECT_EQ(cli.run({"uninstall"}).second, "Error: open Windows service manager\n\nCaused by:\n    " + osErrorText(5) + "\n");
  }
}

TEST(CommandLineTest, RemovingTheOwnInstallationStopsAndWaits) {
  {
    // Stopping service: waited for without a stop request, then deleted.
    Cli cli;
    cli.manager.existing = {};
    cli.manager.registeredPath = "  " + cli.ownPath + " --owner-sid S-1-5-18";
    cli.manager.states = {3, 3, 1};
    cli.manager.deletionOpens = {ScOutcome{ScResult::markedForDelete, std::nullopt}};
    EXPECT_EQ(cli.run({"uninstall"}).first, 0);
    EXPECT_EQ(std::count(cli.manager.calls.begin(), cli.manager.calls.end(), "stop"), 0);
    EXPECT_EQ(std::count(cli.manager.calls.begin(), cli.manager.calls.end(), "delete"), 1);
  }
  {
    // A running service that cannot take the stop request yet is polled until 10 s pass.
    Cli cli;
    cli.manager.existing = {};
    cli.manager.registeredPath = cli.ownPath;
    cli.manager.states = {4};
    cli.manager.stopAnswer = {ScResult::cannotAcceptControl, std::nullopt};
    EXPECT_EQ(cli.run({"uninstall"}).second, "Error: timed out waiting for helper service to stop from Running\n");
  }
  {
    // Marked for deletion when opened: only waited for.
    Cli cli;
    cli.manager.existing = {ScResult::markedForDelete, std::nullopt};
    cli.manager.deletionOpens = std::deque<ScOutcome>(200, ScOutcome{ScResult::markedForDelete, std::nullopt});
    EXPECT_EQ(cli.run({"install", "--owner-pid", "7"}).second, "Error: timed out waiting for helper service deletion\n");
  }
  {
    Cli cli;
    cli.manager.startAnswer = {ScResult::alreadyRunning, std::nullopt};
    EXPECT_EQ(cli.run({"install", "--owner-pid", "7"}).first, 0);
  }
}

TEST(CommandLineTest, QuotingAndOwnershipRule) {
  EXPECT_EQ(quoteServiceArgument("C:\\VELDRA\\VELDRAHelperService.exe"), "C:\\VELDRA\\VELDRAHelperService.exe");
  EXPECT_EQ(quoteServiceArgument("C:\\Program Files\\V\\h.exe"), "\"C:\\Program Files\\V\\h.exe\"");
  EXPECT_EQ(quoteServiceArgument(""), "\"\"");
  EXPECT_EQ(quoteServiceArgument("a b\\"), "\"a b\\\\\"");
  EXPECT_EQ(quoteServiceArgument("a\\\"b"), "\"a\\\\\\\"b\"");

  const std::string own = "C:\\Program Files\\VELDRA\\VELDRAHelperService.exe";
  struct Case {
    std::optional<std::string> registered;
    bool ours;
  } cases[] = {
      {"\"c:\\program files\\veldra\\veldrahelperservice.EXE\" --owner-sid S-1-5-18", true},
      {"\"" + own + "\"", true},
      {"\"" + own + "\"x --owner-sid S-1-5-18", false},
      {"\"" + own + " --owner-sid S-1-5-18", false},
      {"C:\\Program", false},
      {std::nullopt, false},
      {"\"\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(registeredByOwnPath(c.registered, own), c.ours) << c.registered.value_or("(invalid)");
  EXPECT_TRUE(registeredByOwnPath("\tC:\\VELDRA\\h.exe --owner-sid S-1-5-18", "c:\\veldra\\H.EXE"));
  // Non-ASCII letters compare exactly.
  EXPECT_FALSE(registeredByOwnPath("C:\\\xC3\x89\\h.exe", "C:\\\xC3\xA9\\h.exe"));
}

TEST(CommandLineTest, RealProgramRefusesAnUnprotectedLocation) {
  // A copy of the shipped program in a folder anyone may write to.
  const auto dir = std::filesystem::temp_directory_path() / ("helper_cli_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::all);
  const auto program = dir / "VELDRAHelperService";
  std::filesystem::copy_file(HELPER_PROGRAM, program, std::filesystem::copy_options::overwrite_existing);
  EXPECT_FALSE(isProtectedHelperLocation(program));
  const std::string command = program.string() + " --owner-sid S-1-5-18 2>" + (dir / "err").string();
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  std::ifstream err(dir / "err");
  std::stringstream text;
  text << err.rdbuf();
  EXPECT_EQ(text.str(), "Error: TUN requires an administrator-protected installation directory\n");
  std::filesystem::remove_all(dir);
}

TEST(OwnerCheckTest, FindsTheClientsSideOfTheConnection) {
  // 127.0.0.1:40000 (client) <-> 127.0.0.1:8080 (helper), and the helper's own row.
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:1F90 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 1 1 0\n"
      "   1: 0100007F:9C40 0100007F:1F90 01 00000000:00000000 00:00000000 00000000  1000        0 2 1 0\n";
  const TcpEndpoint client{0x7F000001, 40000}, helper{0x7F000001, 8080};
  EXPECT_EQ(findClientUid(table, client, helper), 1000u);
  EXPECT_EQ(findClientUid(table, helper, client), 0u);
  EXPECT_EQ(findClientUid(table, TcpEndpoint{0x7F000001, 40001}, helper), std::nullopt);
  EXPECT_TRUE(sidTextsMatch("s-1-22-1-1000", "S-1-22-1-1000"));
  EXPECT_FALSE(sidTextsMatch("S-1-22-1-1000", "S-1-22-1-10000"));
}

TcpEndpoint ownerCheckEndpointOf(int fd, bool remote) {
  sockaddr_in a{};
  socklen_t size = sizeof a;
  if (remote) getpeername(fd, reinterpret_cast<sockaddr*>(&a), &size);
  else getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  return {ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

// A real loopback connection: the kernel names the client's account by the exact address
// pair; the server's own socket, a wrong port or a listener never stand in for it.
TEST(OwnerCheckTest, KernelLookupFindsExactlyTheClientsSocket) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  const TcpEndpoint listening = ownerCheckEndpointOf(listener, false);
  const int client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(listening.port);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const int accepted = accept(listener, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  const TcpEndpoint peer = ownerCheckEndpointOf(accepted, true);
  const TcpEndpoint local = ownerCheckEndpointOf(accepted, false);

  struct Case {
    TcpEndpoint peer, local;
    std::optional<uint32_t> uid;
  };
  const std::vector<Case> cases = {
      {peer, local, getuid()},
      {TcpEndpoint{peer.address, static_cast<uint16_t>(peer.port + 1)}, local, std::nullopt},
      {peer, TcpEndpoint{local.address, static_cast<uint16_t>(local.port + 1)}, std::nullopt},
      {TcpEndpoint{0x7F000002, peer.port}, local, std::nullopt},
      {TcpEndpoint{0, 0}, TcpEndpoint{0, 0}, std::nullopt},
      // The pair the kernel would answer with the listening socket.
      {listening, TcpEndpoint{0x7F000001, 9}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(diagClientUid(c.peer, c.local), c.uid) << c.peer.port << " " << c.local.port;
  // The server's own end is a socket too (of the same account here): found, not confused.
  EXPECT_EQ(diagClientUid(local, peer), getuid());
  EXPECT_TRUE(checkPeerOwner(peer, local, "S-1-22-1-" + std::to_string(getuid())));
  EXPECT_FALSE(checkPeerOwner(peer, local, "S-1-22-1-" + std::to_string(getuid() + 1)));
  close(accepted);
  close(client);
  close(listener);
}

}  // namespace
}  // namespace veldra::helper

namespace veldra::helper {
namespace {

// The program decides before it starts the helper elevated, the helper again before it serves:
// a root-owned folder in the sticky temporary folder passes both, an open one neither.
TEST(ProtectedLocationTest, TheStickyTemporaryFolderMayHoldAProtectedFolder) {
  struct stat tmp {};
  if (::geteuid() != 0 || ::stat("/tmp", &tmp) != 0 || tmp.st_uid != 0 || !(tmp.st_mode & S_ISVTX)) {
    GTEST_SKIP() << "needs root and a sticky /tmp of root's";
  }
  const auto base = std::filesystem::path("/tmp") / ("helper_sticky_" + std::to_string(getpid()));
  std::filesystem::create_directories(base);
  const auto program = base / "VELDRAHelperService";
  std::ofstream(program) << "x";
  std::filesystem::permissions(base, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  EXPECT_TRUE(isProtectedHelperLocation(program));
  std::filesystem::permissions(base, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
  EXPECT_FALSE(isProtectedHelperLocation(program));
  std::filesystem::remove_all(base);
}

TEST(ProtectedLocationTest, OwnershipAndWritersAlongTheWay) {
  // Needs a folder chain that only root owns and writes (the build folder when built as root).
  const auto base = test::bundleDir().parent_path() / ("protected_" + std::to_string(getpid()));
  std::filesystem::create_directories(base / "below");
  const auto program = base / "VELDRAHelperService";
  std::ofstream(program) << "x";
  std::filesystem::permissions(base, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  if (!isProtectedHelperLocation(program)) {
    std::filesystem::remove_all(base);
    GTEST_SKIP() << "the build folder's chain is not owned and written by root alone";
  }
  // A file below the helper's folder that others may write spoils it.
  std::ofstream(base / "below" / "open") << "x";
  std::filesystem::permissions(base / "below" / "open", std::filesystem::perms::others_write,
                               std::filesystem::perm_options::add);
  EXPECT_FALSE(isProtectedHelperLocation(program));
  std::filesystem::remove(base / "below" / "open");
  EXPECT_TRUE(isProtectedHelperLocation(program));
  // A link of root's is kept (never followed); one of another account spoils the tree.
  std::filesystem::create_symlink("/tmp", base / "below" / "link");
  EXPECT_TRUE(isProtectedHelperLocation(program));
  ASSERT_EQ(::lchown((base / "below" / "link").c_str(), 65534, 65534), 0);
  EXPECT_FALSE(isProtectedHelperLocation(program));
  std::filesystem::remove(base / "below" / "link");
  // So does a path that is not a regular file or not absolute.
  EXPECT_FALSE(isProtectedHelperLocation(base / "below"));
  EXPECT_FALSE(isProtectedHelperLocation("VELDRAHelperService"));
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace veldra::helper
