/*
 * Implements the ANSI registry calls on top of SQLite tables. An HKEY is either a predefined
 * value, mapped to a fixed row id, or a handle to an object that holds a row id, and it is turned
 * into that id before any query. Calls that reach the database run a lambda inside one
 * Transaction, and a writer has to commit in its lambda or its work is rolled back. Helpers throw
 * Failure, which guarded turns into the returned error code. Names are searched in folded form but
 * handed back as they were first stored.
 */
#include "win/registry.h"

#include "pf/kernel.h"
#include "pf/text.h"
#include "registry_db.h"
#include "win/errors.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace {

using pf::registry::Failure;
using pf::registry::Statement;
using pf::registry::Transaction;

// Both limits count bytes, so a double-byte character uses two. A key name of 255 bytes passes and
// one of 256 is refused.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;

// Holds just the row id, with no lock or transaction, so an open handle does not keep its key from
// being deleted. requireKey finds that out on the next use.
struct OpenKey : pf::KernelObject {
  explicit OpenKey(int64_t keyId) : id(keyId) {}
  const int64_t id;
};

// The form names are compared in: ASCII letters upper-cased, double-byte characters kept whole
// (their trail byte may look like a letter).
std::string folded(const std::string& name) {
  // The result is stored in the folded columns and their UNIQUE constraints work on it. Changing
  // the rule would leave existing rows unreachable under their old names.
  std::string result = name;
  for (size_t i = 0; i < result.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(result[i]);
    // In the pair 0x81 0x61 the second byte equals 'a' but must not change, so the index steps
    // over it. A lead byte at the very end has no partner and is copied unchanged.
    if (pf::isGbkLeadByte(c) && i + 1 < result.size())
      ++i;
    else if (c >= 'a' && c <= 'z')
      result[i] = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// Splits "a\b\c" at the backslashes that are not the trail byte of a double-byte character.
// One trailing backslash is allowed; an empty or over-long part is refused.
std::vector<std::string> splitPath(LPCSTR path) {
  std::vector<std::string> parts;
  // No path means the base key itself: openPath and createPath return their base when given no
  // parts.
  if (!path || !*path) return parts;
  std::string current;
  for (const char* p = path; *p; ++p) {
    // The p[1] test keeps a lead byte just before the terminator from consuming the terminator and
    // running the loop past the end of the string.
    if (pf::isGbkLeadByte(static_cast<unsigned char>(*p)) && p[1]) {
      current += *p++;
      current += *p;
    } else if (*p == '\\') {
      // A backslash with nothing collected before it is a leading or doubled one, so "\a" and
      // "a\\b" are both refused.
      if (current.empty()) throw Failure{ERROR_BAD_PATHNAME};
      parts.push_back(std::move(current));
      current.clear();
    } else {
      current += *p;
    }
  }
  // For "a\b\" the last backslash has already pushed "b" and current is empty, which is how one
  // trailing backslash passes.
  if (!current.empty()) parts.push_back(std::move(current));
  for (const std::string& part : parts)
    if (part.size() > kMaxKeyNameLength) throw Failure{ERROR_INVALID_PARAMETER};
  return parts;
}

std::string valueName(LPCSTR name) {
  // A null name and an empty one both become "", so they address the same row, the key's unnamed
  // value.
  std::string result = name ? name : "";
  if (result.size() > kMaxValueNameLength) throw Failure{ERROR_INVALID_PARAMETER};
  return result;
}

std::optional<int64_t> predefinedId(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return pf::registry::ClassesRoot;
  if (key == HKEY_CURRENT_USER) return pf::registry::CurrentUser;
  if (key == HKEY_LOCAL_MACHINE) return pf::registry::LocalMachine;
  if (key == HKEY_USERS) return pf::registry::Users;
  return std::nullopt;
}

// Depends on the root ids being consecutive, with ClassesRoot lowest and Users highest; the schema
// inserts them as 1 to 4.
bool isRoot(int64_t id) { return id >= pf::registry::ClassesRoot && id <= pf::registry::Users; }

// Resolves the handle without touching the database, so a returned id may belong to a key that has
// since been deleted. Callers that go on to query pass it to requireKey inside their transaction.
int64_t keyIdOf(HKEY key) {
  if (auto id = predefinedId(key)) return *id;
  auto open = pf::lookupHandleAs<OpenKey>(reinterpret_cast<HANDLE>(key));
  if (!open) throw Failure{ERROR_INVALID_HANDLE};
  return open->id;
}

// Ids are never reused, so a key another process deleted stays missing for its open handles.
void requireKey(const Transaction& tx, int64_t id) {
  // Root rows need no query: both calls that delete a key's own row refuse roots, and deleteBelow
  // removes descendants.
  if (isRoot(id)) return;
  Statement query(tx.db(), "SELECT 1 FROM keys WHERE id = ?1");
  if (!query.bind(1, id).step()) throw Failure{ERROR_KEY_DELETED};
}

int64_t fileTimeNow() {
  constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;  // 100 ns units since 1601
  // One microsecond is ten 100 ns units, so one second after the Unix epoch gives 10000000 +
  // 116444736000000000 = 116444736010000000.
  return pf::clockUnixMicros() * 10 + kUnixEpochAsFileTime;
}

FILETIME toFileTime(int64_t value) {
  // The low half goes first. 0x0000000100000002 becomes low 2 and high 1.
  return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFF), static_cast<DWORD>(static_cast<uint64_t>(value) >> 32)};
}

void touchKey(const Transaction& tx, int64_t id) {
  // Runs in the caller's transaction, so the new time is kept or rolled back together with the
  // change it records.
  Statement(tx.db(), "UPDATE keys SET written = ?2 WHERE id = ?1").bind(1, id).bind(2, fileTimeNow()).run();
}

// UNIQUE(parent, folded) allows at most one match, so a single step settles whether the child
// exists.
std::optional<int64_t> findChild(const Transaction& tx, int64_t parent, const std::string& name) {
  Statement query(tx.db(), "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
  if (!query.bind(1, parent).bindBytes(2, folded(name)).step()) return std::nullopt;
  return query.integer(0);
}

// Walks down one part at a time and stops at the first missing one with ERROR_FILE_NOT_FOUND.
int64_t openPath(const Transaction& tx, int64_t base, const std::vector<std::string>& parts) {
  int64_t id = base;
  for (const std::string& part : parts) {
    auto child = findChild(tx, id, part);
    if (!child) throw Failure{ERROR_FILE_NOT_FOUND};
    id = *child;
  }
  return id;
}

// Opens the parts that exist and inserts the rest. With "a" present, the path "a\b\c" adds b and
// c, and created becomes true if even one part was new. An existing key keeps its original
// spelling, whatever case the caller uses.
int64_t createPath(const Transaction& tx, int64_t base, const std::vector<std::string>& parts, bool& created) {
  int64_t id = base;
  created = false;
  for (const std::string& part : parts) {
    if (auto child = findChild(tx, id, part)) {
      id = *child;
      continue;
    }
    Statement insert(tx.db(), "INSERT INTO keys(parent, name, folded, written) VALUES(?1, ?2, ?3, ?4)");
    insert.bind(1, id).bindBytes(2, part).bindBytes(3, folded(part)).bind(4, fileTimeNow()).run();
    // The new id becomes the parent of the next part. It has to be read before another insert on
    // this connection replaces it.
    id = sqlite3_last_insert_rowid(tx.db());
    created = true;
  }
  return id;
}

bool hasSubKeys(const Transaction& tx, int64_t id) {
  return Statement(tx.db(), "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1").bind(1, id).step();
}

// Removes every value of the key and every key below it, with their values; the key stays.
void deleteBelow(const Transaction& tx, int64_t id) {
  // Values go first because the key rows are what leads to them; with the keys gone, values of
  // deeper keys could no longer be found. This tree starts at the key itself, so its own values
  // are included.
  Statement(tx.db(),
            "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
            " DELETE FROM vals WHERE key IN tree")
      .bind(1, id)
      .run();
  // This tree starts at the children instead, which is why the key's own row survives.
  Statement(tx.db(),
            "WITH RECURSIVE tree(id) AS (SELECT id FROM keys WHERE parent = ?1"
            " UNION ALL SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id)"
            " DELETE FROM keys WHERE id IN tree")
      .bind(1, id)
      .run();
}

// The key must have no sub-keys left, or their rows would stay behind with a parent that no longer
// exists. Callers either check hasSubKeys or run deleteBelow first.
void deleteKeyRow(const Transaction& tx, int64_t id) {
  Statement(tx.db(), "DELETE FROM vals WHERE key = ?1").bind(1, id).run();
  Statement(tx.db(), "DELETE FROM keys WHERE id = ?1").bind(1, id).run();
}

HKEY newHandle(int64_t id) {
  HANDLE handle = pf::insertHandle(std::make_shared<OpenKey>(id));
  return reinterpret_cast<HKEY>(handle);
}

// By the time a catch clause runs, unwinding has destroyed the body's Transaction, so uncommitted
// changes are already rolled back when the code is returned.
template <class Body>
LONG guarded(Body body) {
  try {
    return body();
  } catch (const Failure& failure) {
    return failure.code;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// Runs body(tx, id) on an open key inside a transaction of the given kind.
template <class Body>
LONG withKey(HKEY hKey, Transaction::Kind kind, Body body) {
  // The handle is resolved before the transaction starts, so a bad one fails without taking the
  // database lock. The key is checked inside it, on the same view of the data that body then works
  // on.
  return guarded([&]() -> LONG {
    int64_t id = keyIdOf(hKey);
    Transaction tx(kind);
    requireKey(tx, id);
    // Success is not committed here. A writing body calls tx.commit() itself, and any return
    // before that drops its changes.
    return body(tx, id);
  });
}

// Runs body(tx, id) on the existing sub-key lpSubKey of an open key.
template <class Body>
LONG withSubKey(HKEY hKey, LPCSTR lpSubKey, Transaction::Kind kind, Body body) {
  return guarded([&]() -> LONG {
    int64_t base = keyIdOf(hKey);
    // A malformed path is refused before a transaction is opened. After that a deleted base gives
    // ERROR_KEY_DELETED, and a missing sub-key ERROR_FILE_NOT_FOUND.
    std::vector<std::string> parts = splitPath(lpSubKey);
    Transaction tx(kind);
    requireKey(tx, base);
    return body(tx, openPath(tx, base, parts));
  });
}

// Copies a name into a caller's buffer of *capacity characters including the terminator; on
// success *capacity becomes the name's length without it.
LONG copyName(const std::string& name, LPSTR buffer, LPDWORD capacity) {
  if (!buffer || !capacity) return ERROR_INVALID_PARAMETER;
  // "abc" needs a capacity of 4 and leaves 3 in *capacity, so a caller looping over names must set
  // the capacity again before each call.
  if (name.size() + 1 > *capacity) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
  *capacity = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The data part of RegQueryValueEx and RegEnumValue: the size alone when lpData is NULL,
// ERROR_MORE_DATA with the size needed when the buffer is too small.
LONG copyData(const std::string& data, LPBYTE lpData, LPDWORD lpcbData) {
  // A caller may want just the type or the existence of a value. Both callers have already refused
  // a data buffer without a size, so no data is lost here.
  if (!lpcbData) return ERROR_SUCCESS;
  DWORD size = static_cast<DWORD>(data.size());
  if (lpData) {
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, data.data(), size);
  }
  *lpcbData = size;
  return ERROR_SUCCESS;
}

// Key classes are not stored, so each key reports an empty one. With a capacity of 0 there is no
// room even for the terminator, and the buffer is left alone.
void clearClass(LPSTR lpClass, LPDWORD lpcchClass) {
  if (!lpcchClass) return;
  if (lpClass && *lpcchClass > 0) *lpClass = '\0';
  *lpcchClass = 0;
}

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

LONG openKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  // An empty or null sub-key reaches this point with the base id, so the caller gets a second,
  // separate handle to the same key.
  return withSubKey(hKey, lpSubKey, Transaction::Read, [&](Transaction&, int64_t id) -> LONG {
    *phkResult = newHandle(id);
    return ERROR_SUCCESS;
  });
}

LONG createKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  return guarded([&]() -> LONG {
    int64_t base = keyIdOf(hKey);
    std::vector<std::string> parts = splitPath(lpSubKey);
    // The write transaction begins before the path is looked up, so two processes creating the
    // same key cannot both find it missing and both insert it.
    Transaction tx(Transaction::Write);
    requireKey(tx, base);
    bool created = false;
    int64_t id = createPath(tx, base, parts, created);
    // The commit comes before the handle is made, so the caller does not receive a handle to a row
    // that could still be rolled back.
    tx.commit();
    *phkResult = newHandle(id);
    if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  });
}

}  // namespace

extern "C" {

LONG WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (phkResult && (!lpSubKey || !*lpSubKey)) {
    // Without a sub-key the caller gets back the handle it passed.
    LONG result = guarded([&]() -> LONG {
      // Called for its check alone: it throws on an invalid handle. The result is the caller's own
      // handle and not a new one, so closing it closes the original too.
      keyIdOf(hKey);
      return ERROR_SUCCESS;
    });
    *phkResult = result == ERROR_SUCCESS ? hKey : nullptr;
    return result;
  }
  return openKey(hKey, lpSubKey, phkResult);
}

// ulOptions and samDesired are ignored; a handle opened for reading can also write.
LONG WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return openKey(hKey, lpSubKey, phkResult);
}

LONG WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (phkResult && (!lpSubKey || !*lpSubKey)) return RegOpenKeyA(hKey, lpSubKey, phkResult);
  return createKey(hKey, lpSubKey, phkResult, nullptr);
}

LONG WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                            REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes,
                            PHKEY phkResult, LPDWORD lpdwDisposition) {
  // Null is refused here, unlike in RegCreateKeyA, while an empty string opens the base key under
  // a new handle.
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return createKey(hKey, lpSubKey, phkResult, lpdwDisposition);
}

LONG WINAPI RegCloseKey(HKEY hKey) {
  // Predefined keys are constants with no entry in the handle table, so closing one succeeds and
  // does nothing.
  if (predefinedId(hKey)) return ERROR_SUCCESS;
  HANDLE handle = reinterpret_cast<HANDLE>(hKey);
  // The type is checked first so that a handle to another kind of kernel object is not closed
  // through this call.
  if (!pf::lookupHandleAs<OpenKey>(handle) || !pf::closeHandle(handle)) return ERROR_INVALID_HANDLE;
  return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                             LPBYTE lpData, LPDWORD lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  return withKey(hKey, Transaction::Read, [&](Transaction& tx, int64_t id) -> LONG {
    std::string name = valueName(lpValueName);
    Statement query(tx.db(), "SELECT type, data FROM vals WHERE key = ?1 AND folded = ?2");
    if (!query.bind(1, id).bindBytes(2, folded(name)).step()) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the caller learns the type even when the result is
    // ERROR_MORE_DATA.
    if (lpType) *lpType = static_cast<DWORD>(query.integer(0));
    return copyData(query.bytes(1), lpData, lpcbData);
  });
}

LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                           DWORD cbData) {
  if (!lpData && cbData) return ERROR_NOACCESS;
  return withKey(hKey, Transaction::Write, [&](Transaction& tx, int64_t id) -> LONG {
    std::string name = valueName(lpValueName);
    std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
    // Strings are kept with their terminator even when the caller did not count it.
    if (isStringType(dwType) && !data.empty() && data.back() != '\0') data += '\0';
    // On a conflict just type and data change, so the row keeps its id and first spelling. Setting
    // "Path" and then "PATH" leaves one value named "Path", at its old place in RegEnumValueA.
    Statement upsert(tx.db(),
                     "INSERT INTO vals(key, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
                     " ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.bind(1, id).bindBytes(2, name).bindBytes(3, folded(name)).bind(4, dwType).bindBytes(5, data).run();
    touchKey(tx, id);
    tx.commit();
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  return withKey(hKey, Transaction::Write, [&](Transaction& tx, int64_t id) -> LONG {
    std::string name = valueName(lpValueName);
    Statement(tx.db(), "DELETE FROM vals WHERE key = ?1 AND folded = ?2").bind(1, id).bindBytes(2, folded(name)).run();
    // The count must be read before touchKey, whose UPDATE would replace it.
    if (tx.changes() == 0) return ERROR_FILE_NOT_FOUND;
    touchKey(tx, id);
    tx.commit();
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return withSubKey(hKey, lpSubKey, Transaction::Write, [&](Transaction& tx, int64_t id) -> LONG {
    // An empty lpSubKey resolves to hKey itself, so this can delete the very key the handle refers
    // to. Roots and keys with sub-keys are refused.
    if (isRoot(id) || hasSubKeys(tx, id)) return ERROR_ACCESS_DENIED;
    deleteKeyRow(tx, id);
    tx.commit();
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
  return withSubKey(hKey, lpSubKey, Transaction::Write, [&](Transaction& tx, int64_t id) -> LONG {
    // The named key stays and just its contents go, which is why a root is accepted here and
    // refused in SHDeleteKeyA.
    deleteBelow(tx, id);
    touchKey(tx, id);
    tx.commit();
    return ERROR_SUCCESS;
  });
}

LONG WINAPI SHDeleteKeyA(HKEY hKey, LPCSTR pszSubKey) {
  return withSubKey(hKey, pszSubKey, Transaction::Write, [&](Transaction& tx, int64_t id) -> LONG {
    if (isRoot(id)) return ERROR_ACCESS_DENIED;
    // Descendants go first, since deleteKeyRow leaves sub-keys in place.
    deleteBelow(tx, id);
    deleteKeyRow(tx, id);
    tx.commit();
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                          LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  return withKey(hKey, Transaction::Read, [&](Transaction& tx, int64_t id) -> LONG {
    // The index is a position in folded-name order, worked out afresh on each call. After key 0 is
    // deleted the former key 1 becomes key 0, so a loop that deletes as it goes should keep asking
    // for the same index.
    Statement query(tx.db(), "SELECT name, written FROM keys WHERE parent = ?1 ORDER BY folded LIMIT 1 OFFSET ?2");
    if (!query.bind(1, id).bind(2, dwIndex).step()) return ERROR_NO_MORE_ITEMS;
    LONG result = copyName(query.bytes(0), lpName, lpcchName);
    if (result != ERROR_SUCCESS) return result;
    clearClass(lpClass, lpcchClass);
    if (lpftLastWriteTime) *lpftLastWriteTime = toFileTime(query.integer(1));
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegEnumKeyA(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
  // cchName is this function's own copy, so the length written back to it does not reach the
  // caller.
  return RegEnumKeyExA(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                          LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
  return withKey(hKey, Transaction::Read, [&](Transaction& tx, int64_t id) -> LONG {
    Statement query(tx.db(), "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
    if (!query.bind(1, id).bind(2, dwIndex).step()) return ERROR_NO_MORE_ITEMS;
    LONG result = copyName(query.bytes(0), lpValueName, lpcchValueName);
    if (result != ERROR_SUCCESS) return result;
    if (lpType) *lpType = static_cast<DWORD>(query.integer(1));
    // The name and its length are already written when this returns ERROR_MORE_DATA. A caller that
    // retries with a larger data buffer must first restore *lpcchValueName to the full capacity.
    return copyData(query.bytes(2), lpData, lpcbData);
  });
}

LONG WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                             LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                             LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                             LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  return withKey(hKey, Transaction::Read, [&](Transaction& tx, int64_t id) -> LONG {
    // An aggregate query yields one row even for no matches, so the result of step needs no check,
    // and IFNULL turns the missing maximum into 0. LENGTH counts a blob's bytes, so a name buffer
    // needs one more for the terminator.
    Statement keys(tx.db(), "SELECT COUNT(*), IFNULL(MAX(LENGTH(name)), 0) FROM keys WHERE parent = ?1");
    keys.bind(1, id).step();
    Statement values(tx.db(),
                     "SELECT COUNT(*), IFNULL(MAX(LENGTH(name)), 0), IFNULL(MAX(LENGTH(data)), 0) FROM vals"
                     " WHERE key = ?1");
    values.bind(1, id).step();
    Statement written(tx.db(), "SELECT written FROM keys WHERE id = ?1");
    written.bind(1, id).step();
    clearClass(lpClass, lpcchClass);
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(keys.integer(0));
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(keys.integer(1));
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(values.integer(0));
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(values.integer(1));
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(values.integer(2));
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = toFileTime(written.integer(0));
    return ERROR_SUCCESS;
  });
}

LONG WINAPI RegFlushKey(HKEY hKey) {
  return withKey(hKey, Transaction::Read, [&](Transaction& tx, int64_t id) -> LONG {
    // SQLite refuses to checkpoint on a connection that is inside a transaction, so the read
    // transaction ends first. tx keeps its lock on the connection until the lambda returns.
    tx.commit();
    // Committed changes are already durable against a crash of the process; this also moves
    // them out of the write-ahead log into the database file.
    sqlite3_wal_checkpoint_v2(tx.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return ERROR_SUCCESS;
  });
}

}
