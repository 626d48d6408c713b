/*
 * Stores the registry in one SQLite file in the settings folder and gives the process a single
 * connection to it. A Transaction locks that connection, opens the database if needed and begins;
 * Statements then run on its handle until it commits, or rolls back on destruction. The lock lasts
 * as long as the Transaction, so a thread must not start a second one while it holds the first.
 * SQLite errors are printed to stderr and thrown as Failure with a Windows error code.
 */
#include "registry_db.h"

#include "userconfig.h"
#include "win/errors.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf::registry {
namespace {

// Names are kept as given (GBK bytes) and folded (ASCII letters upper-cased) for lookups and for
// the order of sub-keys; value ids keep the order values were first set in.
const char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  written INTEGER NOT NULL DEFAULT 0,
  UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS vals(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  key INTEGER NOT NULL,
  name BLOB NOT NULL,
  folded BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, folded));
INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES
  (1, 0, CAST('HKEY_CLASSES_ROOT' AS BLOB), CAST('HKEY_CLASSES_ROOT' AS BLOB)),
  (2, 0, CAST('HKEY_CURRENT_USER' AS BLOB), CAST('HKEY_CURRENT_USER' AS BLOB)),
  (3, 0, CAST('HKEY_LOCAL_MACHINE' AS BLOB), CAST('HKEY_LOCAL_MACHINE' AS BLOB)),
  (4, 0, CAST('HKEY_USERS' AS BLOB), CAST('HKEY_USERS' AS BLOB));
)";

constexpr int kBusyTimeoutMs = 10000;

// The database is opened with SQLITE_OPEN_NOMUTEX, so SQLite does no locking of its own and the
// mutex here must cover every use of db. owner is the process that opened it.
struct Connection {
  std::mutex mutex;
  sqlite3* db = nullptr;
  pid_t owner = 0;
};

Connection& connection() {
  static Connection* c = new Connection;  // used until the process ends
  return *c;
}

LONG codeFor(int rc, bool reading) {
  // The low byte is the primary code. SQLITE_BUSY_SNAPSHOT, 517 or 0x205, reduces to 5,
  // SQLITE_BUSY, and is reported as ERROR_LOCK_VIOLATION.
  switch (rc & 0xFF) {
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM: return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_LOCK_VIOLATION;
    default: return reading ? ERROR_CANTREAD : ERROR_CANTWRITE;
  }
}

[[noreturn]] void fail(sqlite3* db, int rc, const char* what, bool reading) {
  std::fprintf(stderr, "registry: %s failed: %s\n", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  throw Failure{codeFor(rc, reading)};
}

void execute(sqlite3* db, const char* sql, const char* what, bool reading) {
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(db, rc, what, reading);
}

// Switching to write-ahead logging needs a moment without readers; other processes may be
// starting at the same time.
void useWriteAheadLog(sqlite3* db) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  for (;;) {
    int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return;
    // Just a busy database is worth another try; other errors end the wait at once. The deadline
    // is tested after a failure, so at least one attempt is made.
    if ((rc & 0xFF) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline)
      fail(db, rc, "switching the registry to write-ahead logging", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A registry in a folder this process may not write (a read-only settings folder) is read as
// it stands, or is empty when it does not exist there; writing it fails with
// ERROR_ACCESS_DENIED.
sqlite3* openReadOnlyDatabase(const std::string& path, bool exists) {
  sqlite3* db = nullptr;
  const int flags = exists ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(exists ? path.c_str() : ":memory:", &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc == SQLITE_OK && !exists) {
    rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "registry: cannot read %s: %s\n", path.c_str(), db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    // A failed open can still leave a connection that has to be closed; closing null does nothing.
    sqlite3_close(db);
    throw Failure{ERROR_CANTOPEN};
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return db;
}

sqlite3* openDatabase() {
  std::string folder = userConfigFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "registry: no settings folder: %s\n", std::strerror(errno));
    throw Failure{ERROR_CANTOPEN};
  }
  std::string path = folder + "/registry.db";
  const bool exists = access(path.c_str(), F_OK) == 0;
  // The folder must be writable as well as the file, because SQLite creates its log files beside
  // the database.
  if (access(folder.c_str(), W_OK) != 0 || (exists && access(path.c_str(), W_OK) != 0))
    return openReadOnlyDatabase(path, exists);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "registry: cannot open %s: %s\n", path.c_str(),
                 db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    throw Failure{ERROR_CANTOPEN};
  }
  chmod(path.c_str(), 0600);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  try {
    useWriteAheadLog(db);
    // With write-ahead logging this level keeps commits through a process crash, though the latest
    // ones may be lost in a power failure.
    execute(db, "PRAGMA synchronous=NORMAL", "setting up the registry", false);
    // Taking the write lock up front makes processes that start together set up one after the
    // other. IF NOT EXISTS and OR IGNORE then leave the later ones nothing to do.
    execute(db, "BEGIN IMMEDIATE", "setting up the registry", false);
    execute(db, kSchema, "creating the registry tables", false);
    execute(db, "COMMIT", "creating the registry tables", false);
  } catch (const Failure&) {
    sqlite3_close(db);
    throw;
  }
  return db;
}

// The connection of this process. A child made by fork must not use its parent's connection:
// it opens its own and leaves the inherited one untouched.
sqlite3* currentDatabase(Connection& c) {
  // If process 100 opened the connection, its child 101 sees a different owner and opens another.
  // Both fields change after openDatabase succeeds, so a failed attempt is repeated on the next
  // call.
  if (c.db && c.owner == getpid()) return c.db;
  c.db = openDatabase();
  c.owner = getpid();
  return c.db;
}

}  // namespace

Statement::Statement(sqlite3* db, const char* sql) : m_db(db) {
  int rc = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
  if (rc != SQLITE_OK) fail(db, rc, "preparing a registry statement", true);
}

Statement::~Statement() { sqlite3_finalize(m_statement); }

// Parameter numbers start at 1, while the columns read by integer and bytes start at 0.
Statement& Statement::bind(int index, int64_t value) {
  sqlite3_bind_int64(m_statement, index, value);
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so callers may pass a temporary such as
// folded(name).
Statement& Statement::bindBytes(int index, const void* data, size_t size) {
  // A null pointer would bind NULL rather than an empty blob.
  sqlite3_bind_blob64(m_statement, index, size ? data : "", size, SQLITE_TRANSIENT);
  return *this;
}

// True means a row is ready to read, false that the statement has finished. Column values must be
// read before the next step.
bool Statement::step() {
  int rc = sqlite3_step(m_statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(m_db, rc, "a registry statement", sqlite3_stmt_readonly(m_statement));
}

int64_t Statement::integer(int column) const { return sqlite3_column_int64(m_statement, column); }

std::string Statement::bytes(int column) const {
  const void* data = sqlite3_column_blob(m_statement, column);
  int size = sqlite3_column_bytes(m_statement, column);
  // SQLite returns a null pointer for an empty blob, which becomes an empty string here.
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

Transaction::Transaction(Kind kind) : m_lock(connection().mutex), m_kind(kind) {
  m_db = currentDatabase(connection());
  // IMMEDIATE takes the write lock now. A plain BEGIN that read first could be refused the lock
  // later, when another process had written in between.
  execute(m_db, kind == Write ? "BEGIN IMMEDIATE" : "BEGIN", "starting a registry transaction", kind == Read);
  m_open = true;
}

Transaction::~Transaction() {
  if (m_open) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE on the connection, so read it before
// running another.
int Transaction::changes() const { return sqlite3_changes(m_db); }

void Transaction::commit() {
  execute(m_db, "COMMIT", "committing a registry change", m_kind == Read);
  // Reached after a successful COMMIT; if that throws, m_open stays true and the destructor rolls
  // back.
  m_open = false;
}

}  // namespace pf::registry
