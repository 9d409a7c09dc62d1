/*
 * Keeps the panel's state in one SQLite database, preparing a statement for each call. The
 * constructor opens the file, sets the connection's modes, creates missing tables and checks the
 * pages, so a store that was built is ready for use. Rows are turned into structs by reader
 * functions that go by column position, which ties each reader to its SELECT list. transaction()
 * groups several calls into one write. JSON is stored as text, and text that no longer parses is
 * reported as a DamagedRecord.
 */
#include "panel_store.h"

namespace veldra::devpanel {

namespace {

// readAccount takes these by position, 0 to 12, so a column added or moved here has to move there
// too.
constexpr const char* kAccountColumns =
    "id, email, password_hash, token, plan_id, expired_at, u, d, transfer_enable, invite_user_id, created_at, balance, "
    "commission_balance";

// Runs on each start, and IF NOT EXISTS leaves present tables untouched; a column added to this
// text therefore does not reach an existing database. NOCASE makes "User@x" and "user@x" one
// address, both for uniqueness and for lookups with `=`.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS documents (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT NOT NULL,
  token TEXT NOT NULL UNIQUE, plan_id INTEGER, expired_at INTEGER, u INTEGER NOT NULL DEFAULT 0,
  d INTEGER NOT NULL DEFAULT 0, transfer_enable INTEGER NOT NULL DEFAULT 0, invite_user_id INTEGER,
  created_at INTEGER NOT NULL, balance INTEGER NOT NULL DEFAULT 0, commission_balance INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions (
  authorization TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id), created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS orders (
  trade_no TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id), pay_secret TEXT NOT NULL,
  doc TEXT NOT NULL, seq INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS invite_codes (
  code TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id), status INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS email_codes (email TEXT PRIMARY KEY COLLATE NOCASE, code TEXT NOT NULL, sent_at INTEGER NOT NULL);
)sql";

std::optional<int64_t> optionalInt(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getInt64();
}

void bindOptional(SQLite::Statement& q, int index, const std::optional<int64_t>& v) {
  if (v) q.bind(index, *v);
  else q.bind(index);
}

constexpr const char* kOrderColumns = "SELECT trade_no, account_id, pay_secret, doc FROM orders";
constexpr const char* kInviteCodeColumns = "SELECT code, account_id, status, created_at FROM invite_codes";

// Parses with exceptions off and checks for the discarded value instead, so the error can name the
// damaged record.
Json parseStored(const std::string& record, const std::string& text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) throw DamagedRecord(record, "not JSON");
  return value;
}

Order readOrder(SQLite::Statement& q) {
  std::string tradeNo = q.getColumn(0).getString();
  // The number is read before the document so that a parse error can say which order it was.
  Json doc = parseStored("the order " + tradeNo, q.getColumn(3).getString());
  return Order{std::move(tradeNo), q.getColumn(1).getInt64(), q.getColumn(2).getString(), std::move(doc)};
}

InviteCode readInviteCode(SQLite::Statement& q) {
  return InviteCode{q.getColumn(0).getString(), q.getColumn(1).getInt64(), q.getColumn(2).getInt(),
                    q.getColumn(3).getInt64()};
}

// Every row `q` gives, read by `read`.
template <class Read>
auto readRows(SQLite::Statement& q, Read read) {
  std::vector<decltype(read(q))> out;
  while (q.executeStep()) out.push_back(read(q));
  return out;
}

}  // namespace

OrderStatus Order::status() const {
  const auto it = doc.find("status");
  // The integer test comes before get<int>(), so a status stored as the text "3" counts as pending
  // instead of throwing.
  return it != doc.end() && it->is_number_integer() ? OrderStatus(it->get<int>()) : OrderStatus::pending;
}

// The try block covers the initialiser list too, so a failure to open the file also becomes a
// StoreError. A busy database is waited for up to 500 ms. The StoreError thrown for a damaged file
// is no SQLite::Exception and passes the handler unchanged.
PanelStore::PanelStore(const std::string& path) try
    : db_(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX, 500) {
  // One panel per data folder: the first one holds the database for as long as it runs.
  db_.exec("PRAGMA locking_mode = EXCLUSIVE");
  db_.exec("PRAGMA journal_mode = WAL");
  db_.exec("PRAGMA synchronous = NORMAL");
  db_.exec("PRAGMA foreign_keys = ON");
  SQLite::Transaction t(db_);
  db_.exec(kSchema);
  t.commit();
  // A damaged file often opens and fails only on a page it reads later.
  SQLite::Statement check(db_, "PRAGMA quick_check");
  // A sound file gives a single row, "ok"; otherwise the first row describes a problem and goes
  // into the message.
  if (!check.executeStep() || check.getColumn(0).getString() != "ok") {
    throw StoreError("the database is damaged (" + check.getColumn(0).getString() + ")");
  }
} catch (const SQLite::Exception& e) {
  throw StoreError(e.what());
}

// If `work` throws, the commit is skipped, the destructor of `t` rolls back and the exception
// reaches the caller. SQLite does not nest BEGIN, so `work` must not call transaction() itself.
void PanelStore::transaction(const std::function<void()>& work) {
  SQLite::Transaction t(db_);
  work();
  t.commit();
}

// An empty optional means no such document; a document holding JSON null comes back as a value.
// Callers rely on the difference.
std::optional<Json> PanelStore::document(const std::string& name) const {
  SQLite::Statement q(db_, "SELECT value FROM documents WHERE name = ?");
  q.bind(1, name);
  if (!q.executeStep()) return std::nullopt;
  return parseStored("the document \"" + name + "\"", q.getColumn(0).getString());
}

void PanelStore::setDocument(const std::string& name, const Json& value) {
  SQLite::Statement q(db_, "INSERT INTO documents (name, value) VALUES (?, ?) ON CONFLICT(name) DO UPDATE SET value = excluded.value");
  q.bind(1, name);
  q.bind(2, value.dump());
  q.exec();
}

int64_t PanelStore::accountCount() const { return db_.execAndGet("SELECT COUNT(*) FROM accounts").getInt64(); }

Account PanelStore::readAccount(SQLite::Statement& q) const {
  Account a;
  a.id = q.getColumn(0).getInt64();
  a.email = q.getColumn(1).getString();
  a.passwordHash = q.getColumn(2).getString();
  a.token = q.getColumn(3).getString();
  a.planId = optionalInt(q.getColumn(4));
  a.expiredAt = optionalInt(q.getColumn(5));
  a.u = q.getColumn(6).getInt64();
  a.d = q.getColumn(7).getInt64();
  a.transferEnable = q.getColumn(8).getInt64();
  a.inviteUserId = optionalInt(q.getColumn(9));
  a.createdAt = q.getColumn(10).getInt64();
  a.balance = q.getColumn(11).getInt64();
  a.commissionBalance = q.getColumn(12).getInt64();
  return a;
}

// `where` is joined into the SQL text, so it has to be a fixed condition with exactly one
// placeholder, as the callers below pass. `value` is bound and may be any text.
std::optional<Account> PanelStore::oneAccount(const std::string& where, const std::string& value) const {
  SQLite::Statement q(db_, std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE " + where);
  q.bind(1, value);
  if (!q.executeStep()) return std::nullopt;
  return readAccount(q);
}

// The id is bound as text; the INTEGER column's affinity converts "7" to 7 for the comparison.
std::optional<Account> PanelStore::accountById(int64_t id) const { return oneAccount("id = ?", std::to_string(id)); }
std::optional<Account> PanelStore::accountByEmail(const std::string& email) const { return oneAccount("email = ?", email); }
std::optional<Account> PanelStore::accountByToken(const std::string& token) const { return oneAccount("token = ?", token); }
std::optional<Account> PanelStore::accountBySession(const std::string& authorization) const {
  // With no such session the subquery is NULL, and `id = NULL` matches no row.
  return oneAccount("id = (SELECT account_id FROM sessions WHERE authorization = ?)", authorization);
}

// The columns insert and update share, bound from 1 in this order.
static int bindAccount(SQLite::Statement& q, const Account& a) {
  q.bind(1, a.email);
  q.bind(2, a.passwordHash);
  q.bind(3, a.token);
  bindOptional(q, 4, a.planId);
  bindOptional(q, 5, a.expiredAt);
  q.bind(6, a.u);
  q.bind(7, a.d);
  q.bind(8, a.transferEnable);
  bindOptional(q, 9, a.inviteUserId);
  q.bind(10, a.balance);
  q.bind(11, a.commissionBalance);
  return 12;
}

// The id in `a` is ignored; the new row's id is returned. A duplicate email or token throws.
int64_t PanelStore::insertAccount(const Account& a) {
  SQLite::Statement q(db_,
                      "INSERT INTO accounts (email, password_hash, token, plan_id, expired_at, u, d, transfer_enable, "
                      "invite_user_id, balance, commission_balance, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  q.bind(bindAccount(q, a), a.createdAt);
  q.exec();
  return db_.getLastInsertRowid();
}

// Writes every column but the id and creation time, so pass an account that was read in full. An
// id that does not exist changes nothing and raises no error.
void PanelStore::updateAccount(const Account& a) {
  SQLite::Statement q(db_,
                      "UPDATE accounts SET email = ?, password_hash = ?, token = ?, plan_id = ?, expired_at = ?, u = ?, d = ?, "
                      "transfer_enable = ?, invite_user_id = ?, balance = ?, commission_balance = ? WHERE id = ?");
  q.bind(bindAccount(q, a), a.id);
  q.exec();
}

int64_t PanelStore::invitedCount(int64_t accountId) const {
  SQLite::Statement q(db_, "SELECT COUNT(*) FROM accounts WHERE invite_user_id = ?");
  q.bind(1, accountId);
  // COUNT gives one row even with no matches, so the result of the step needs no check.
  q.executeStep();
  return q.getColumn(0).getInt64();
}

void PanelStore::insertSession(const std::string& authorization, int64_t accountId, int64_t now) {
  // A key already present is replaced, which moves the session to the given account and time.
  SQLite::Statement q(db_, "INSERT OR REPLACE INTO sessions (authorization, account_id, created_at) VALUES (?, ?, ?)");
  q.bind(1, authorization);
  q.bind(2, accountId);
  q.bind(3, now);
  q.exec();
}

void PanelStore::dropSessions(int64_t accountId, const std::string& keep) {
  SQLite::Statement q(db_, "DELETE FROM sessions WHERE account_id = ? AND authorization <> ?");
  q.bind(1, accountId);
  q.bind(2, keep);
  q.exec();
}

std::vector<Order> PanelStore::orders(int64_t accountId) const {
  SQLite::Statement q(db_, std::string(kOrderColumns) + " WHERE account_id = ? ORDER BY seq DESC");
  q.bind(1, accountId);
  return readRows(q, readOrder);
}

std::optional<Order> PanelStore::order(const std::string& tradeNo) const {
  SQLite::Statement q(db_, std::string(kOrderColumns) + " WHERE trade_no = ?");
  q.bind(1, tradeNo);
  if (!q.executeStep()) return std::nullopt;
  return readOrder(q);
}

// A new order gets the next `seq`: 1 in an empty table, 4 when the highest is 3. Saving a known
// number again updates the secret and the document but keeps `seq` and the account, so an order
// that is paid or cancelled holds its place in the list.
void PanelStore::saveOrder(const Order& o) {
  SQLite::Statement q(db_,
                      "INSERT INTO orders (trade_no, account_id, pay_secret, doc, seq) VALUES (?, ?, ?, ?, "
                      "(SELECT COALESCE(MAX(seq), 0) + 1 FROM orders)) ON CONFLICT(trade_no) DO UPDATE SET "
                      "pay_secret = excluded.pay_secret, doc = excluded.doc");
  q.bind(1, o.tradeNo);
  q.bind(2, o.accountId);
  q.bind(3, o.paySecret);
  q.bind(4, o.doc.dump());
  q.exec();
}

void PanelStore::removeOrders(int64_t accountId) {
  SQLite::Statement q(db_, "DELETE FROM orders WHERE account_id = ?");
  q.bind(1, accountId);
  q.exec();
}

std::vector<InviteCode> PanelStore::inviteCodes(int64_t accountId) const {
  // Rowids rise with each insert, so the oldest code comes first.
  SQLite::Statement q(db_, std::string(kInviteCodeColumns) + " WHERE account_id = ? ORDER BY rowid");
  q.bind(1, accountId);
  return readRows(q, readInviteCode);
}

std::optional<InviteCode> PanelStore::inviteCode(const std::string& code) const {
  SQLite::Statement q(db_, std::string(kInviteCodeColumns) + " WHERE code = ?");
  q.bind(1, code);
  if (!q.executeStep()) return std::nullopt;
  return readInviteCode(q);
}

// Unlike sessions and e-mail codes, a duplicate code is not replaced: the insert throws.
void PanelStore::insertInviteCode(const InviteCode& c) {
  SQLite::Statement q(db_, "INSERT INTO invite_codes (code, account_id, status, created_at) VALUES (?, ?, ?, ?)");
  q.bind(1, c.code);
  q.bind(2, c.accountId);
  q.bind(3, c.status);
  q.bind(4, c.createdAt);
  q.exec();
}

void PanelStore::setInviteStatus(const std::string& code, int status) {
  SQLite::Statement q(db_, "UPDATE invite_codes SET status = ? WHERE code = ?");
  q.bind(1, status);
  q.bind(2, code);
  q.exec();
}

void PanelStore::removeInviteCodes(int64_t accountId) {
  SQLite::Statement q(db_, "DELETE FROM invite_codes WHERE account_id = ?");
  q.bind(1, accountId);
  q.exec();
}

// One code per address: a newer one replaces the older together with its time, so the earlier code
// stops matching.
void PanelStore::putEmailCode(const std::string& email, const std::string& code, int64_t now) {
  SQLite::Statement q(db_, "INSERT OR REPLACE INTO email_codes (email, code, sent_at) VALUES (?, ?, ?)");
  q.bind(1, email);
  q.bind(2, code);
  q.bind(3, now);
  q.exec();
}

// Returns the code with the time it was sent; its age is not judged here.
std::optional<std::pair<std::string, int64_t>> PanelStore::emailCode(const std::string& email) const {
  SQLite::Statement q(db_, "SELECT code, sent_at FROM email_codes WHERE email = ?");
  q.bind(1, email);
  if (!q.executeStep()) return std::nullopt;
  return std::pair{q.getColumn(0).getString(), q.getColumn(1).getInt64()};
}

void PanelStore::removeEmailCode(const std::string& email) {
  SQLite::Statement q(db_, "DELETE FROM email_codes WHERE email = ?");
  q.bind(1, email);
  q.exec();
}

}  // namespace veldra::devpanel
