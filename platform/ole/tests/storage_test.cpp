/*
 * Exercises compound files on disk through the structured storage calls: creating, reopening,
 * sharing, editing and committing them, and what remains when a process dies or the disk is full.
 * Each test in the fixture works in a folder of its own, which is emptied first. The usual path is
 * to build a tree in an inner scope, let the scope release the root so that the file is saved and
 * unlocked, then open it again and compare. That order matters because an exclusive open refuses
 * any other until it is released. Some tests start child processes, and one role of this program
 * runs before main.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <random>

#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "small_disk.h"

namespace fs = std::filesystem;

namespace {

// Opens or creates without replacing: creation with this mode fails when the name is taken.
// kCreate below adds STGM_CREATE, which replaces what is there.
constexpr DWORD kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Releases a COM object at the end of a scope.
template <class T>
struct Ref {
  // Owns one reference, or nothing while null. Copying a Ref would not add a reference, so pass
  // the bare pointer to helpers instead.
  T* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  // Lets a call store its result directly. An earlier pointer is overwritten without a release, so
  // use this on an empty Ref.
  T** out() { return &p; }
  T* operator->() const { return p; }
};

class StorageTest : public ::testing::Test {
 protected:
  // The folder carries the name of the running test and is emptied first, so leftovers of an
  // earlier run cannot affect the result. TQ_TEST_HOME must be set, since its value goes straight
  // into a path.
  void SetUp() override {
    m_folder = fs::path(std::getenv("TQ_TEST_HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  std::wstring path(const char* name) const { return (m_folder / name).wstring(); }

  // Creates or replaces the stream, and releases it on return so that the same element can be
  // opened again. A failed ASSERT leaves this helper only; the calling test goes on.
  static void writeStream(IStorage* storage, const wchar_t* name, const std::string& bytes) {
    Ref<IStream> stream;
    ASSERT_EQ(storage->CreateStream(name, kCreate, 0, 0, stream.out()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
    EXPECT_EQ(written, bytes.size());
  }
  // Returns at most 4096 bytes; a longer stream is cut there. Failures come back as marker texts,
  // which a comparison with the expected content then shows.
  static std::string readStream(IStorage* storage, const wchar_t* name) {
    Ref<IStream> stream;
    if (storage->OpenStream(name, nullptr, kRead, 0, stream.out()) != S_OK) return "<missing>";
    std::string bytes(4096, '\0');
    ULONG read = 0;
    if (stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read) != S_OK) return "<unreadable>";
    bytes.resize(read);
    return bytes;
  }
  // Lists the direct children in the order the storage enumerates them. A failed enumeration gives
  // an empty list, the same as an empty storage.
  static std::vector<std::wstring> names(IStorage* storage) {
    std::vector<std::wstring> result;
    Ref<IEnumSTATSTG> elements;
    if (storage->EnumElements(0, nullptr, 0, elements.out()) != S_OK) return result;
    STATSTG stat;
    while (elements->Next(1, &stat, nullptr) == S_OK) {
      result.push_back(stat.pwcsName);
      // Each name is allocated for the caller, so it is freed once copied.
      CoTaskMemFree(stat.pwcsName);
    }
    return result;
  }

  fs::path m_folder;
};

TEST_F(StorageTest, WrittenTreeReadsBackAfterReopening) {
  {
    // The scope releases the root last, since locals are destroyed in reverse order. No Commit is
    // called: the release alone has to save the tree, and it lifts the exclusive lock that would
    // block the reopening below.
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path("tree.dat").c_str(), kCreate, 0, root.out()), S_OK);
    Ref<IStorage> user;
    ASSERT_EQ(root->CreateStorage(L"10001", kCreate, 0, 0, user.out()), S_OK);
    // 76 bytes lie below the 4096-byte cut-off and 5000 above it, so the two streams cover both
    // ways of storing content.
    writeStream(user.p, L"CompanionInfo", std::string(76, 'x'));
    writeStream(root.p, L"Big", std::string(5000, 'b'));  // beyond the small-block size
    Ref<IStorage> empty;
    ASSERT_EQ(root->CreateStorage(L"Empty", kCreate, 0, 0, empty.out()), S_OK);
  }
  Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(path("tree.dat").c_str(), nullptr, kRead, nullptr, 0, root.out()), S_OK);
  Ref<IStorage> user;
  ASSERT_EQ(root->OpenStorage(L"10001", nullptr, kRead, nullptr, 0, user.out()), S_OK);
  EXPECT_EQ(readStream(user.p, L"CompanionInfo"), std::string(76, 'x'));
  EXPECT_EQ(readStream(user.p, L"companioninfo"), std::string(76, 'x'));  // names match without case
  // The helper's buffer limits the result: 4096 of the 5000 bytes come back, still a chain of
  // several sectors.
  EXPECT_EQ(readStream(root.p, L"Big").size(), 4096u);
  Ref<IStorage> empty;
  ASSERT_EQ(root->OpenStorage(L"Empty", nullptr, kRead, nullptr, 0, empty.out()), S_OK);
  EXPECT_TRUE(names(empty.p).empty());
  STATSTG stat;
  ASSERT_EQ(root->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.type, DWORD(STGTY_STORAGE));
  // STATFLAG_NONAME leaves no name to free.
  EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST_F(StorageTest, ElementsComeShorterFirstThenByUpperCase) {
  {
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path("order.dat").c_str(), kCreate, 0, root.out()), S_OK);
    // Created out of order on purpose, so the listing cannot pass by keeping the order of
    // creation.
    for (const wchar_t* name : {L"ABD", L"10", L"b", L"abc", L"100", L"9", L"_"}) {
      Ref<IStorage> element;
      ASSERT_EQ(root->CreateStorage(name, kCreate, 0, 0, element.out()), S_OK);
    }
  }
  Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(path("order.dat").c_str(), nullptr, kRead, nullptr, 0, root.out()), S_OK);
  // Length decides first, so "10" follows "_". Among single characters the upper-case codes count:
  // '9' is 0x39, 'B' 0x42, '_' 0x5F. Compared in lower case, 'b' (0x62) would come after '_'.
  EXPECT_EQ(names(root.p), (std::vector<std::wstring>{L"9", L"b", L"_", L"10", L"100", L"abc", L"ABD"}));
}

TEST_F(StorageTest, SharingFollowsWindowsAcrossOpens) {
  std::wstring file = path("shared.dat");
  Ref<IStorage> writer;
  ASSERT_EQ(StgCreateDocfile(file.c_str(), kCreate, 0, writer.out()), S_OK);
  IStorage* other = nullptr;
  // Even a reader in the same process is refused while the writer holds the file exclusively.
  EXPECT_EQ(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &other),
            STG_E_SHAREVIOLATION);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(StgCreateDocfile(file.c_str(), kCreate, 0, &other), STG_E_SHAREVIOLATION);
  // Released by hand to unlock the file early; the pointer is then cleared so that the destructor
  // does not release it again.
  writer.p->Release();
  writer.p = nullptr;

  // Two readers that deny only writing can share the file, but while they live a writer is kept
  // out.
  Ref<IStorage> reader1, reader2;
  ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, reader1.out()), S_OK);
  ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, reader2.out()), S_OK);
  EXPECT_EQ(StgOpenStorage(file.c_str(), nullptr, kWrite, nullptr, 0, &other), STG_E_SHAREVIOLATION);
}

// A compound file laid out by hand as Windows lays one out: 512-byte sectors, the directory as a
// tree of siblings under the root's child, small streams in the mini stream. Root elements "10"
// (holding the 76-byte stream "CompanionInfo") and "9" (empty, the left sibling of "10").
std::string handMadeCompoundFile(const std::string& stream76) {
  // Markers of the sector tables. kFree and kNone have the same value but serve different fields:
  // kFree marks an unused sector, kNone an absent neighbour or child in the directory.
  constexpr DWORD kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kNone = 0xFFFFFFFF;
  // The header takes the first 512 bytes, so sector n starts at 512 * (n + 1): FAT at 512,
  // directory at 1024, mini FAT at 1536, mini stream at 2048.
  std::string file(512 * 5, '\0');
  // Copies the value in the byte order of the machine. The format is little-endian, so the layout
  // is right on a little-endian machine.
  auto put16 = [&](size_t at, WORD value) { std::memcpy(&file[at], &value, 2); };
  auto put32 = [&](size_t at, DWORD value) { std::memcpy(&file[at], &value, 4); };
  const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(&file[0], signature, 8);
  put16(24, 0x3E);
  put16(26, 3);
  put16(28, 0xFFFE);
  // Sector sizes are stored as powers of two: 1 << 9 is 512 bytes, and the 6 below gives mini
  // sectors of 1 << 6 = 64 bytes.
  put16(30, 9);
  put16(32, 6);
  put32(44, 1);     // FAT sectors
  put32(48, 1);     // first directory sector
  put32(56, 4096);  // mini stream cut-off
  put32(60, 2);     // first mini FAT sector
  put32(64, 1);     // mini FAT sectors
  put32(68, kEnd);  // no DIFAT sectors
  put32(76, 0);     // the FAT is sector 0
  // The header lists up to 109 FAT sectors from offset 76, which ends exactly at 76 + 4 * 109 =
  // 512. Slot 0 is in use; the others must be marked free, because zero would name sector 0.
  for (size_t i = 1; i < 109; ++i) put32(76 + 4 * i, kFree);
  const size_t fat = 512, directory = 1024, miniFat = 1536, miniStream = 2048;
  // Sector 0 is the FAT itself; directory, mini FAT and mini stream each fill one sector, so their
  // chains end at once.
  const DWORD fatEntries[] = {kFatSector, kEnd, kEnd, kEnd};
  for (size_t i = 0; i < 128; ++i) put32(fat + 4 * i, i < 4 ? fatEntries[i] : kFree);
  // 76 bytes need two mini sectors of 64 bytes, so entry 0 points to 1 and entry 1 ends the chain.
  for (size_t i = 0; i < 128; ++i) put32(miniFat + 4 * i, i == 0 ? 1 : i == 1 ? kEnd : kFree);
  // Writes one directory entry of 128 bytes; four of them fill the directory sector.
  auto entry = [&](int index, const wchar_t* name, BYTE type, DWORD left, DWORD right, DWORD child, DWORD start,
                   DWORD size) {
    size_t at = directory + 128 * static_cast<size_t>(index);
    size_t length = std::wcslen(name);
    // Stored names have 16-bit units while wchar_t is wider here, so each character is written
    // separately.
    for (size_t i = 0; i < length; ++i) put16(at + 2 * i, static_cast<WORD>(name[i]));
    // The length is in bytes and includes the terminator: "10" gives (2 + 1) * 2 = 6.
    put16(at + 64, static_cast<WORD>((length + 1) * 2));
    file[at + 66] = static_cast<char>(type);
    file[at + 67] = 1;  // black
    put32(at + 68, left);
    put32(at + 72, right);
    put32(at + 76, child);
    put32(at + 116, start);
    put32(at + 120, size);
  };
  // The root entry locates the mini stream: it starts at sector 3 and has 128 bytes, the two mini
  // sectors in use. Its child is entry 1, the top of the sibling tree.
  entry(0, L"Root Entry", 5, kNone, kNone, 1, 3, 128);
  entry(1, L"10", 1, 2, kNone, 3, 0, 0);
  entry(2, L"9", 1, kNone, kNone, kNone, 0, 0);
  entry(3, L"CompanionInfo", 2, kNone, kNone, kNone, 0, 76);
  // Reads 76 bytes whatever the string's length, so the caller must pass at least that many.
  std::memcpy(&file[miniStream], stream76.data(), 76);
  return file;
}

TEST_F(StorageTest, FileLaidOutAsWindowsWritesItOpens) {
  std::string record(76, '\0');
  // Values 1 to 76 are all different, so mini sectors read in the wrong order or from the wrong
  // place would show.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(i + 1);
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // opened.
  std::ofstream(m_folder / "windows.dat", std::ios::binary) << handMadeCompoundFile(record);
  Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(path("windows.dat").c_str(), nullptr, kRead, nullptr, 0, root.out()), S_OK);
  // "9" comes first only if the reader visits the left sibling before the entry itself.
  EXPECT_EQ(names(root.p), (std::vector<std::wstring>{L"9", L"10"}));
  Ref<IStorage> user;
  ASSERT_EQ(root->OpenStorage(L"10", nullptr, kRead, nullptr, 0, user.out()), S_OK);
  EXPECT_EQ(readStream(user.p, L"CompanionInfo"), record);
}

// The lock that gives exclusive sharing holds against other processes as well.
TEST_F(StorageTest, AnotherProcessHoldingTheFileKeepsItExclusive) {
  std::wstring file = path("process.dat");
  {
    // Created and released before the fork, so the child inherits no open storage and can take the
    // lock itself.
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(file.c_str(), kCreate, 0, root.out()), S_OK);
  }
  // One pipe for each direction: the child reports that it holds the file, the parent later tells
  // it to let go.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    IStorage* held = nullptr;
    // The child reports by a byte and an exit code, and leaves by _exit so that it does not go on
    // running the parent's tests or exit handlers.
    char state = StgOpenStorage(file.c_str(), nullptr, kWrite, nullptr, 0, &held) == S_OK ? 'y' : 'n';
    if (write(toParent[1], &state, 1) != 1) _exit(2);
    char go = 0;
    // Blocks until the parent has tried its own open, which keeps the lock held during that
    // attempt.
    if (read(toChild[0], &go, 1) != 1) _exit(3);
    if (held) held->Release();
    _exit(state == 'y' ? 0 : 1);
  }
  char state = 0;
  // Waiting for the report rules out a race: the parent tries only after the child has opened the
  // file.
  ASSERT_EQ(read(toParent[0], &state, 1), 1);
  ASSERT_EQ(state, 'y');
  IStorage* root = nullptr;
  EXPECT_EQ(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root),
            STG_E_SHAREVIOLATION);
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  int status = 0;
  // The child has ended once this returns, so its lock is gone before the file is opened again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, kRead, nullptr, 0, &root), S_OK);
  root->Release();
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

TEST_F(StorageTest, FilesThatAreNotCompoundFilesOrAreMissing) {
  std::ofstream(m_folder / "plain.dat") << "just some text, longer than a signature";
  std::ofstream(m_folder / "empty.dat");
  IStorage* root = nullptr;
  // Existing files that are not compound files, even empty ones, give this code and not one for
  // damage. A missing file and a missing folder are told apart as well.
  EXPECT_EQ(StgOpenStorage(path("plain.dat").c_str(), nullptr, kRead, nullptr, 0, &root), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgOpenStorage(path("empty.dat").c_str(), nullptr, kRead, nullptr, 0, &root), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgOpenStorage(path("none.dat").c_str(), nullptr, kRead, nullptr, 0, &root), STG_E_FILENOTFOUND);
  EXPECT_EQ(StgOpenStorage(path("no\\such.dat").c_str(), nullptr, kRead, nullptr, 0, &root), STG_E_PATHNOTFOUND);
  // Without STGM_CREATE an existing file is not replaced, whatever it contains.
  EXPECT_EQ(StgCreateDocfile(path("plain.dat").c_str(), kWrite, 0, &root), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgCreateDocfile(path("no\\such.dat").c_str(), kCreate, 0, &root), STG_E_PATHNOTFOUND);
  // A signature over damaged content is reported as damaged.
  std::string damaged("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Together 608 bytes, more than the 512-byte header, so the failure comes from nonsense fields
  // and not from a short file.
  damaged += std::string(600, '\x7F');
  std::ofstream(m_folder / "damaged.dat", std::ios::binary) << damaged;
  EXPECT_EQ(StgOpenStorage(path("damaged.dat").c_str(), nullptr, kRead, nullptr, 0, &root), STG_E_DOCFILECORRUPT);
  // None of the failed calls may have left a pointer behind.
  EXPECT_EQ(root, nullptr);
  ASSERT_EQ(StgCreateDocfile(path("plain.dat").c_str(), kCreate, 0, &root), S_OK);  // replaced
  root->Release();
  ASSERT_EQ(StgOpenStorage(path("plain.dat").c_str(), nullptr, kRead, nullptr, 0, &root), S_OK);
  root->Release();
}

// An open mode and the result it must give.
struct ModeCase {
  DWORD mode;
  HRESULT expected;
};

TEST_F(StorageTest, ModesOutsideDirectExclusiveUseAreRefused) {
  {
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path("modes.dat").c_str(), kCreate, 0, root.out()), S_OK);
  }
  // Writing needs exclusive sharing; reading may also use deny-write. Transacted mode is refused,
  // and so is 3, which is none of the access modes read, write and read-write.
  const ModeCase rootModes[] = {
      {STGM_READWRITE | STGM_SHARE_DENY_WRITE, STG_E_INVALIDFLAG},
      {STGM_READ | STGM_SHARE_DENY_NONE, STG_E_INVALIDFLAG},
      {STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, STG_E_INVALIDFLAG},
      {3 | STGM_SHARE_EXCLUSIVE, STG_E_INVALIDFLAG},
      {STGM_READ | STGM_SHARE_DENY_WRITE, S_OK},
      {STGM_WRITE | STGM_SHARE_EXCLUSIVE, S_OK},
  };
  for (const ModeCase& test : rootModes) {
    IStorage* root = nullptr;
    EXPECT_EQ(StgOpenStorage(path("modes.dat").c_str(), nullptr, test.mode, nullptr, 0, &root), test.expected)
        << std::hex << test.mode;
    if (root) root->Release();
  }
  IStorage* created = nullptr;
  EXPECT_EQ(StgCreateDocfile(path("new.dat").c_str(), STGM_CREATE | STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &created),
            STG_E_INVALIDFLAG);
  // The mode must be checked before the disk is touched, so the refusal leaves no file behind.
  EXPECT_FALSE(fs::exists(m_folder / "new.dat"));
}

TEST_F(StorageTest, ElementsAreOpenedOnceExclusivelyAndWrittenOnlyThroughWritableParents) {
  {
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path("elements.dat").c_str(), kCreate, 0, root.out()), S_OK);
    writeStream(root.p, L"Data", "abc");
    // Stays open to the end of the scope, which is what makes the next calls on "Data" fail.
    Ref<IStream> open;
    ASSERT_EQ(root->OpenStream(L"Data", nullptr, kWrite, 0, open.out()), S_OK);
    IStream* twice = nullptr;
    EXPECT_EQ(root->OpenStream(L"Data", nullptr, kWrite, 0, &twice), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->CreateStream(L"Data", kCreate, 0, 0, &twice), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement(L"Data"), STG_E_ACCESSDENIED);
    // No element "Other" exists, yet the answer concerns the mode: flags are checked before the
    // name is looked up.
    EXPECT_EQ(root->OpenStream(L"Other", nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, 0, &twice), STG_E_INVALIDFLAG);
    // Without STGM_CREATE the existing name decides the answer, although the stream is open as
    // well.
    EXPECT_EQ(root->CreateStream(L"Data", kWrite, 0, 0, &twice), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->CreateStream(L"a/b", kCreate, 0, 0, &twice), STG_E_INVALIDNAME);
    // A name has at most 31 characters, since its directory field holds 32 units with the
    // terminator.
    EXPECT_EQ(root->CreateStream(std::wstring(32, L'n').c_str(), kCreate, 0, 0, &twice), STG_E_INVALIDNAME);
    EXPECT_EQ(root->OpenStorage(L"Data", nullptr, kRead, nullptr, 0, nullptr), STG_E_INVALIDPOINTER);
    IStorage* storage = nullptr;
    // A stream asked for as a storage counts as not found, not as a wrong type.
    EXPECT_EQ(root->OpenStorage(L"Data", nullptr, kRead, nullptr, 0, &storage), STG_E_FILENOTFOUND);
  }
  Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(path("elements.dat").c_str(), nullptr, kRead, nullptr, 0, root.out()), S_OK);
  IStream* stream = nullptr;
  // From here on the root is open for reading only, so opening for writing, creating and
  // destroying are all denied.
  EXPECT_EQ(root->OpenStream(L"Data", nullptr, kWrite, 0, &stream), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->CreateStream(L"New", kCreate, 0, 0, &stream), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(L"Data"), STG_E_ACCESSDENIED);
  Ref<IStream> reader;
  ASSERT_EQ(root->OpenStream(L"Data", nullptr, kRead, 0, reader.out()), S_OK);
  EXPECT_EQ(reader->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
}

TEST_F(StorageTest, StreamSeeksSizesAndClones) {
  Ref<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(path("stream.dat").c_str(), kCreate, 0, root.out()), S_OK);
  Ref<IStream> stream;
  ASSERT_EQ(root->CreateStream(L"S", kCreate, 0, 0, stream.out()), S_OK);
  ASSERT_EQ(stream->Write("0123456789", 10, nullptr), S_OK);
  LARGE_INTEGER move;
  ULARGE_INTEGER position;
  move.QuadPart = -4;
  // Four before the end of ten bytes is position 6. Seven back from there would be -1, which is
  // refused and leaves the position at 6.
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position.QuadPart, 6u);
  move.QuadPart = -7;
  EXPECT_EQ(stream->Seek(move, STREAM_SEEK_CUR, &position), STG_E_INVALIDFUNCTION);
  Ref<IStream> clone;
  // The clone starts at the position of its source, 6, so it reads the last four digits although
  // eight bytes were asked for.
  ASSERT_EQ(stream->Clone(clone.out()), S_OK);
  char bytes[8] = {};
  ULONG read = 0;
  ASSERT_EQ(clone->Read(bytes, sizeof(bytes), &read), S_OK);
  EXPECT_EQ(std::string(bytes, read), "6789");
  ULARGE_INTEGER size;
  size.QuadPart = 3;
  ASSERT_EQ(stream->SetSize(size), S_OK);
  STATSTG stat;
  // The size set through the first stream shows in the clone: both work on the same content and
  // differ only in position.
  ASSERT_EQ(clone->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 3u);
  EXPECT_EQ(std::wstring(stat.pwcsName), L"S");
  EXPECT_EQ(stat.type, DWORD(STGTY_STREAM));
  CoTaskMemFree(stat.pwcsName);
  move.QuadPart = 20;
  ASSERT_EQ(stream->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Write("!", 1, nullptr), S_OK);  // writing past the end fills with zeros
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  // Position 20 plus one byte gives 21, although the stream had just been cut to 3.
  EXPECT_EQ(stat.cbSize.QuadPart, 21u);
  ULARGE_INTEGER zero = {};
  EXPECT_EQ(stream->LockRegion(zero, size, 1), STG_E_INVALIDFUNCTION);  // a write lock
}

TEST_F(StorageTest, CopyMoveRenameAndDestroy) {
  Ref<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(path("edit.dat").c_str(), kCreate, 0, root.out()), S_OK);
  {
    Ref<IStorage> source;
    ASSERT_EQ(root->CreateStorage(L"Source", kCreate, 0, 0, source.out()), S_OK);
    writeStream(source.p, L"One", "1");
    Ref<IStorage> inner;
    ASSERT_EQ(source->CreateStorage(L"Inner", kCreate, 0, 0, inner.out()), S_OK);
    writeStream(inner.p, L"Two", "22");
    // The target lies inside the source, so copying would have to copy its own result.
    EXPECT_EQ(root->CopyTo(0, nullptr, nullptr, inner.p), STG_E_ACCESSDENIED);  // into itself
  }
  {
    // Elements open exclusively, so the first scope had to release "Source" before it can be
    // opened here.
    Ref<IStorage> source, copy;
    ASSERT_EQ(root->OpenStorage(L"Source", nullptr, kWrite, nullptr, 0, source.out()), S_OK);
    ASSERT_EQ(root->CreateStorage(L"Copy", kCreate, 0, 0, copy.out()), S_OK);
    ASSERT_EQ(source->CopyTo(0, nullptr, nullptr, copy.p), S_OK);
    EXPECT_EQ(readStream(copy.p, L"One"), "1");
    Ref<IStorage> inner;
    ASSERT_EQ(copy->OpenStorage(L"Inner", nullptr, kRead, nullptr, 0, inner.out()), S_OK);
    EXPECT_EQ(readStream(inner.p, L"Two"), "22");
    // The element changes its parent and its name in one call; it must then be missing from the
    // source.
    ASSERT_EQ(source->MoveElementTo(L"One", root.p, L"Moved", STGMOVE_MOVE), S_OK);
    EXPECT_EQ(names(source.p), (std::vector<std::wstring>{L"Inner"}));
  }
  EXPECT_EQ(readStream(root.p, L"Moved"), "1");
  ASSERT_EQ(root->RenameElement(L"Moved", L"Renamed"), S_OK);
  EXPECT_EQ(root->RenameElement(L"Renamed", L"Copy"), STG_E_FILEALREADYEXISTS);
  // Removes the storage together with "Inner" below it. The handles of the scope above are gone by
  // now, otherwise the open element would be denied.
  ASSERT_EQ(root->DestroyElement(L"Source"), S_OK);
  EXPECT_EQ(root->DestroyElement(L"Source"), STG_E_FILENOTFOUND);
  EXPECT_EQ(names(root.p), (std::vector<std::wstring>{L"Copy", L"Renamed"}));
  ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);

  Ref<IStorage> reader;
  // A commit saves but does not unlock: the root is still open, so even a reader is refused.
  EXPECT_EQ(StgOpenStorage(path("edit.dat").c_str(), nullptr, kRead, nullptr, 0, reader.out()), STG_E_SHAREVIOLATION);
}

TEST_F(StorageTest, ElementsOutlivingTheRootAreReverted) {
  // Declared outside the scope so that it lives longer than the root it came from.
  Ref<IStream> stream;
  {
    IStorage* root = nullptr;
    ASSERT_EQ(StgCreateDocfile(path("revert.dat").c_str(), kCreate, 0, &root), S_OK);
    ASSERT_EQ(root->CreateStream(L"S", kCreate, 0, 0, stream.out()), S_OK);
    ASSERT_EQ(stream->Write("kept", 4, nullptr), S_OK);
    // Last reference to the root: this saves "kept" and cuts the stream off, so the later write
    // must fail and leave the file alone.
    root->Release();
  }
  EXPECT_EQ(stream->Write("lost", 4, nullptr), STG_E_REVERTED);
  Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(path("revert.dat").c_str(), nullptr, kRead, nullptr, 0, root.out()), S_OK);
  EXPECT_EQ(readStream(root.p, L"S"), "kept");
}

// A creator of a test below, started as this program: makes new compound files one after the
// other in the folder named here, until it is killed.
constexpr char kCreatorVariable[] = "TQ_DOCFILE_CREATOR";
// A global object whose constructor runs before main. With the variable set, the process loops
// here and reaches no test; in a normal run the constructor returns at once.
struct CreatorRole {
  CreatorRole() {
    const char* folder = std::getenv(kCreatorVariable);
    if (!folder) return;
    for (unsigned i = 0;; ++i) {
      // The process id keeps the files of one trial apart from those of the next, which matters
      // because kWrite fails on an existing name.
      const std::wstring name = (fs::path(folder) / ("doc" + std::to_string(getpid()) + "_" + std::to_string(i) + ".dat")).wstring();
      IStorage* root = nullptr;
      if (StgCreateDocfile(name.c_str(), kWrite, 0, &root) != S_OK) _exit(3);
      root->Release();
    }
  }
} g_creatorRole;

TEST_F(StorageTest, ANewFileAppearsWholeOrNotAtAllWhenItsCreatorIsKilled) {
  // A fixed seed repeats the same delays from run to run. They spread from 30 to 600 milliseconds
  // so that the kills fall at different points of a creation.
  std::mt19937 random(20261226);
  for (int trial = 0; trial < 30; ++trial)
    tq::KillChildAfter("/proc/self/exe", {}, {std::string(kCreatorVariable) + "=" + m_folder.string()},
                       std::uniform_int_distribution<useconds_t>(30000, 600000)(random));
  int documents = 0;
  for (const auto& entry : fs::directory_iterator(m_folder)) {
    // Unfinished temporaries may remain after a kill; only names that end in .dat must be whole
    // documents.
    if (entry.path().extension() != ".dat") continue;
    ++documents;
    Ref<IStorage> root;
    EXPECT_EQ(StgOpenStorage(entry.path().wstring().c_str(), nullptr, kRead, nullptr, 0, root.out()), S_OK)
        << entry.path().filename() << " of " << fs::file_size(entry.path()) << " bytes";
  }
  // Without this the loop above would also pass when no child had created anything.
  EXPECT_GT(documents, 0);
}

TEST_F(StorageTest, AWritableOpenRemovesTheTemporariesOfDeadWritersOnly) {
  {
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path("kept.dat").c_str(), kCreate, 0, root.out()), S_OK);
  }
  // A child that has ended and been waited for supplies the id of a process that no longer runs.
  const pid_t gone = tq::SpawnChild("/bin/true");
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const fs::path dead = m_folder / ("kept.dat." + std::to_string(gone) + ".Ab3dEf.tmp");
  // Carries the id of this very process, so it stands for a save still under way.
  const fs::path live = m_folder / ("kept.dat." + std::to_string(getpid()) + ".Zz9yXw.tmp");
  std::ofstream(dead) << "left by a killed save";
  std::ofstream(live) << "being written";
  {
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(path("kept.dat").c_str(), nullptr, kRead, nullptr, 0, root.out()), S_OK);
  }
  EXPECT_TRUE(fs::exists(dead)) << "a reader changes nothing";
  Ref<IStorage> root;
  // Opening for writing is the moment of cleaning up; the process id in each name decides which
  // temporaries go.
  ASSERT_EQ(StgOpenStorage(path("kept.dat").c_str(), nullptr, kWrite, nullptr, 0, root.out()), S_OK);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(live));
}

TEST_F(StorageTest, AFullDiskFailsTheCommitAndKeepsTheFileAsItWas) {
  // Outside the small disk the test only starts itself again on one and returns; the steps below
  // run in that second run.
  if (!tq::OnSmallDisk()) return tq::RerunOnSmallDisk(64);
  const std::wstring file = (tq::SmallDisk() / "full.dat").wstring();
  {
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(file.c_str(), kCreate, 0, root.out()), S_OK);
    writeStream(root.p, L"Kept", "what was there");
    // Saved while there is still room, so the later failure has an intact version to leave in
    // place.
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
  }
  tq::FillSmallDisk();
  {
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, kWrite, nullptr, 0, root.out()), S_OK);
    // Writing succeeds on the full disk; the lack of room must show at the commit.
    writeStream(root.p, L"Large", std::string(40000, 'l'));
    EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_E_MEDIUMFULL);
  }
  Ref<IStorage> root;
  ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, kRead, nullptr, 0, root.out()), S_OK);
  // Read back after the failed root was released too, so the release must not have damaged the
  // file either.
  EXPECT_EQ(readStream(root.p, L"Kept"), "what was there");
  EXPECT_EQ(readStream(root.p, L"Large"), "<missing>");
  Ref<IStorage> created;
  EXPECT_EQ(StgCreateDocfile((tq::SmallDisk() / "new.dat").wstring().c_str(), kWrite, 0, created.out()),
            STG_E_MEDIUMFULL);
  EXPECT_FALSE(fs::exists(tq::SmallDisk() / "new.dat")) << "no new file without its content";
}

}  // namespace

