#pragma once
// The development panel's state in SQLite: accounts, sessions, orders, invitation codes and
// e-mail codes in tables; plans, notices, coupons, payment methods and the configuration
// answers as JSON documents. Not thread-safe: the server calls it under its own lock.

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "devpanel/devpanel_json.h"

namespace veldra::devpanel {

// The database cannot be opened, is not a database, or is held by another program.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stored record's JSON does not parse: the panel's own data is damaged, not the request.
class DamagedRecord : public std::runtime_error {
 public:
  DamagedRecord(const std::string& record, const std::string& error)
      : std::runtime_error(record + " does not parse: " + error), record(record) {}
  std::string record;
};

struct Account {
  int64_t id = 0;
  std::string email;
  std::string passwordHash;
  std::string token;  // the subscription token
  std::optional<int64_t> planId;
  std::optional<int64_t> expiredAt;  // seconds; none: no expiry
  int64_t u = 0;
  int64_t d = 0;
  int64_t transferEnable = 0;  // bytes
  std::optional<int64_t> inviteUserId;
  int64_t createdAt = 0;
  int64_t balance = 0;  // cents
  int64_t commissionBalance = 0;
};

// An order's status, as the panel's answers give it.
enum class OrderStatus { pending = 0, processing = 1, cancelled = 2, completed = 3, credited = 4 };

struct Order {
  std::string tradeNo;
  int64_t accountId = 0;
  std::string paySecret;  // of the development gateway's page
  Json doc;               // the order as answered; `status` lives here
  // Missing or not an integer: pending. Values outside the enum are kept as they are.
  OrderStatus status() const;
  void setStatus(OrderStatus s) { doc["status"] = int(s); }
};

struct InviteCode {
  std::string code;
  int64_t accountId = 0;
  int status = 0;
  int64_t createdAt = 0;
};

class PanelStore {
 public:
  // ":memory:" keeps everything in memory.
  explicit PanelStore(const std::string& path);

  // Runs `work` in one transaction: all of it is written, or nothing.
  void transaction(const std::function<void()>& work);

  std::optional<Json> document(const std::string& name) const;
  void setDocument(const std::string& name, const Json& value);

  int64_t accountCount() const;
  std::optional<Account> accountById(int64_t id) const;
  std::optional<Account> accountByEmail(const std::string& email) const;
  std::optional<Account> accountBySession(const std::string& authorization) const;
  std::optional<Account> accountByToken(const std::string& token) const;
  int64_t insertAccount(const Account& a);
  void updateAccount(const Account& a);
  int64_t invitedCount(int64_t accountId) const;

  void insertSession(const std::string& authorization, int64_t accountId, int64_t now);
  // Ends every session of the account except `keep`.
  void dropSessions(int64_t accountId, const std::string& keep);

  std::vector<Order> orders(int64_t accountId) const;  // newest first
  std::optional<Order> order(const std::string& tradeNo) const;
  void saveOrder(const Order& o);
  void removeOrders(int64_t accountId);

  std::vector<InviteCode> inviteCodes(int64_t accountId) const;
  std::optional<InviteCode> inviteCode(const std::string& code) const;
  void insertInviteCode(const InviteCode& c);
  void setInviteStatus(const std::string& code, int status);
  void removeInviteCodes(int64_t accountId);

  void putEmailCode(const std::string& email, const std::string& code, int64_t now);
  std::optional<std::pair<std::string, int64_t>> emailCode(const std::string& email) const;
  void removeEmailCode(const std::string& email);

 private:
  Account readAccount(SQLite::Statement& q) const;
  std::optional<Account> oneAccount(const std::string& where, const std::string& value) const;

  mutable SQLite::Database db_;
};

}  // namespace veldra::devpanel
