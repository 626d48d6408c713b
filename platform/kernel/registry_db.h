// The registry's database: one SQLite file per user shared by every process of the user.
// Each call of the registry runs as one transaction on this process's connection; a failure
// is thrown as a Win32 error code and turned into the call's result by the caller.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pf::registry {

// A failed database step, carrying the Win32 code the registry call returns.
struct Failure {
  LONG code;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, int64_t value);
  Statement& bindBytes(int index, const void* data, size_t size);
  Statement& bindBytes(int index, const std::string& bytes) { return bindBytes(index, bytes.data(), bytes.size()); }
  // True while there is a row to read; throws a Failure on an error.
  bool step();
  // Runs a statement that returns no rows.
  void run() { step(); }

  int64_t integer(int column) const;
  std::string bytes(int column) const;

 private:
  sqlite3* m_db;
  sqlite3_stmt* m_statement = nullptr;
};

// Holds the process's connection for one registry call and runs it as one transaction, rolled
// back unless commit() is reached.
class Transaction {
 public:
  enum Kind { Read, Write };
  explicit Transaction(Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  sqlite3* db() const { return m_db; }
  // Rows changed by the last statement.
  int changes() const;
  void commit();

 private:
  std::unique_lock<std::mutex> m_lock;
  sqlite3* m_db = nullptr;
  Kind m_kind;
  bool m_open = false;
};

// Ids of the predefined roots in the keys table.
enum RootId : int64_t { ClassesRoot = 1, CurrentUser = 2, LocalMachine = 3, Users = 4 };

}  // namespace pf::registry
