#include "service/server.h"

#include <utility>  // before Asio: its awaitable header misses it

#include <boost/asio.hpp>

#include <atomic>
#include <limits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "service/hub/routes.h"
#include "service/server_session.h"

namespace veldra::helper {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::string causeText(const boost::system::error_code& ec) {
  if (ec.category() == boost::system::system_category()) return osErrorText(ec.value());
  return ec.message();
}

}  // namespace

struct HelperServer::Impl {
  Impl(ServerOptions o, ManagedCoreHub& h, PortPublisher& p, ServiceStatusSink& s)
      : options(std::move(o)), hub(h), api(h), publisher(p), status(s),
        loops(makeLoops(options.ioThreads)),
        blocking(options.blockingThreads ? options.blockingThreads : 8),
        acceptorExecutor(loops[0]->get_executor()) {}

  static std::vector<std::unique_ptr<asio::io_context>> makeLoops(unsigned requested) {
    const unsigned n = requested ? requested : std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<asio::io_context>> out;
    for (unsigned i = 0; i < n; ++i) out.push_back(std::make_unique<asio::io_context>(1));
    return out;
  }

  ServerOptions options;
  ManagedCoreHub& hub;
  HelperApi api;
  PortPublisher& publisher;
  ServiceStatusSink& status;

  // One single-threaded loop per worker: a connection's completions run on the thread that
  // polled them, without hand-offs between threads.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::atomic<size_t> nextLoop{0};
  asio::thread_pool blocking;
  asio::io_context::executor_type acceptorExecutor;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<std::thread> threads;
  std::unique_ptr<tcp::acceptor> acceptor;
  uint16_t port = 0;
  bool published = false;
  bool started = false;
  bool finished = false;
  std::atomic<bool> stopping{false};
  std::atomic<bool> refusalLogged{false};

  mutable std::mutex sessionsMutex;
  std::condition_variable sessionsChanged;
  std::map<uint64_t, std::shared_ptr<Session>> sessions;
  uint64_t nextSession = 0;

  bool admitted(tcp::socket& socket) {
    boost::system::error_code ec1, ec2;
    const auto peer = socket.remote_endpoint(ec1);
    const auto local = socket.local_endpoint(ec2);
    if (ec1 || ec2 || !peer.address().is_v4() || !local.address().is_v4()) return false;
    return options.peerCheck(TcpEndpoint{peer.address().to_v4().to_uint(), peer.port()},
                             TcpEndpoint{local.address().to_v4().to_uint(), local.port()}, options.ownerSid);
  }

  asio::awaitable<void> acceptLoop() {
    for (;;) {
      boost::system::error_code ec;
      auto& loop = *loops[nextLoop++ % loops.size()];
      tcp::socket socket = co_await acceptor->async_accept(loop, asio::redirect_error(asio::use_awaitable, ec));
      if (stopping) co_return;
      if (ec) {
        if (ec == asio::error::operation_aborted) co_return;
        hub.log().append("Helper could not accept a connection: " + causeText(ec));
        asio::steady_timer pause(acceptorExecutor, std::chrono::seconds(1));
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        continue;
      }
      // Checked inline, before any byte of the connection is read.
      if (!admitted(socket)) {
        if (!refusalLogged.exchange(true)) hub.log().append("Helper refused a connection from an account other than its owner");
        socket.close(ec);
        continue;
      }
      auto session = std::make_shared<Session>(std::move(socket));
      uint64_t id;
      {
        std::lock_guard lock(sessionsMutex);
        id = nextSession++;
        sessions.emplace(id, session);
      }
      asio::co_spawn(session->stream.get_executor(), serve(session, id), asio::detached);
    }
  }

  asio::awaitable<void> serve(std::shared_ptr<Session> session, uint64_t id) {
    co_await serveSession(session, SessionHost{options, api, blocking, stopping});
    {
      std::lock_guard lock(sessionsMutex);
      sessions.erase(id);
    }
    sessionsChanged.notify_all();
  }

  bool waitForSessions(std::chrono::milliseconds limit) {
    std::unique_lock lock(sessionsMutex);
    return sessionsChanged.wait_for(lock, limit, [this] { return sessions.empty(); });
  }

  void closeSessions(bool idleOnly) {
    std::lock_guard lock(sessionsMutex);
    for (const auto& [id, session] : sessions) {
      asio::post(session->stream.get_executor(), [session, idleOnly] {
        if (!idleOnly || session->idle) session->stream.close();
      });
    }
  }
};

HelperServer::HelperServer(ServerOptions options, ManagedCoreHub& hub, PortPublisher& publisher,
                           ServiceStatusSink& status)
    : impl_(std::make_unique<Impl>(std::move(options), hub, publisher, status)) {}

HelperServer::~HelperServer() {
  if (impl_->started) {
    shutdown();
  } else {
    impl_->blocking.join();
  }
}

void HelperServer::start() {
  Impl& d = *impl_;
  try {
    d.acceptor = std::make_unique<tcp::acceptor>(d.acceptorExecutor);
    d.acceptor->open(tcp::v4());
    d.acceptor->bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    d.acceptor->listen(128);
  } catch (const boost::system::system_error& e) {
    d.acceptor.reset();
    throw HelperError("bind helper server: " + causeText(e.code()), e.code().value());
  }
  boost::system::error_code ec;
  const auto local = d.acceptor->local_endpoint(ec);
  if (ec) {
    d.acceptor.reset();
    throw HelperError("read helper server port: " + causeText(ec), ec.value());
  }
  d.port = local.port();
  try {
    d.publisher.publish(d.port);
  } catch (const HelperError& e) {
    d.acceptor.reset();
    throw HelperError("publish helper server port: " + e.context(), e.osError());
  }
  d.published = true;
  if (const int32_t error = d.status.reportRunning()) {
    d.publisher.remove();
    d.published = false;
    d.acceptor.reset();
    throw HelperError("report helper service running", error);
  }
  for (auto& loop : d.loops) {
    d.work.push_back(asio::make_work_guard(*loop));
    d.threads.emplace_back([l = loop.get()] { l->run(); });
  }
  asio::co_spawn(d.acceptorExecutor, d.acceptLoop(), asio::detached);
  d.started = true;
}

uint16_t HelperServer::port() const { return impl_->port; }

size_t HelperServer::openConnections() const {
  std::lock_guard lock(impl_->sessionsMutex);
  return impl_->sessions.size();
}

void HelperServer::shutdown() {
  Impl& d = *impl_;
  if (!d.started || d.finished) return;
  d.finished = true;
  d.status.reportStopPending();
  d.stopping = true;
  asio::post(d.acceptorExecutor, [&d] {
    boost::system::error_code ec;
    d.acceptor->close(ec);
  });
  // Idle connections go now; requests in progress finish, within the drain limit.
  d.closeSessions(true);
  if (!d.waitForSessions(d.options.drainLimit)) {
    d.closeSessions(false);
    d.waitForSessions(std::chrono::milliseconds(500));
  }
  if (d.published) d.publisher.remove();
  d.published = false;
  if (auto error = d.hub.terminateManaged()) {
    d.hub.log().append("Helper could not stop the managed Core on shutdown: " + *error);
  }
  d.blocking.join();
  d.work.clear();
  for (auto& loop : d.loops) loop->stop();
  for (auto& t : d.threads) t.join();
  d.threads.clear();
}

void serveHelperApi(const ServerOptions& options, ManagedCoreHub& hub, PortPublisher& publisher,
                    ServiceStatusSink& status, ShutdownSignal& signal) {
  HelperServer server(options, hub, publisher, status);
  server.start();
  signal.wait();
  server.shutdown();
}

}  // namespace veldra::helper
