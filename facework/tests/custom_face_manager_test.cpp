// The custom face cache and its downloads from a web server on loopback: whole faces cached as
// the 10008-byte file and in the avatar pack and reported; short, refused, broken and overlong
// replies; the order of the queue; the cache's refusals; the component made by name.
#include "CustomFaceManager.h"

#include "BorrowedSink.h"
#include "ComponentHelper.h"
#include "GlobalData.h"
#include "ScriptServer.h"
#include "own_folder.h"
#include "pump_until.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tq::PumpUntil;

// 2500 pixels of 4 bytes.
constexpr DWORD kFaceBytes = 10000;

// A face of known bytes: byte i of the 10000 is (i * 7 + seed) & 0xFF.
std::string FaceBytes(BYTE seed, size_t size = kFaceBytes) {
  // Seed 3 gives 3, 10, 17 and so on. Different seeds differ in every byte, so faces cannot be
  // mistaken for one another.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return bytes;
}

// The announced length is separate from the body, so a reply can promise more than it sends at
// first or at all.
std::string Ok(const std::string& body, size_t announced) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n" + body;
}

std::string Target(DWORD dwUserID, DWORD dwCustomID) {
  return "/CustomFace.asp?UserID=" + std::to_string(dwUserID) + "&CustomID=" + std::to_string(dwCustomID);
}

fs::path WorkFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }
// The cache has one file a user, so a newer face replaces the older one; the pack file goes by the
// face's own number instead.
fs::path CacheFile(DWORD dwUserID) { return WorkFolder() / "CustomFace" / (std::to_string(dwUserID) + ".DAT"); }
fs::path PackFile(DWORD dwCustomID) { return WorkFolder() / "CustomFace" / ("Cus" + std::to_string(dwCustomID) + ".dat"); }

// A missing file reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The record is the face's number and a data size, 4 bytes each, followed by the pixels: 8 + 10000
// = 10008 bytes for a whole face.
std::string CacheRecord(DWORD dwCustomID, DWORD dwDataSize, const std::string& pixels) {
  std::string record(8, '\0');
  std::memcpy(record.data(), &dwCustomID, 4);
  std::memcpy(record.data() + 4, &dwDataSize, 4);
  return record + pixels;
}

// The platform's web server: answers each request for a face through the script given for its
// address, writing down the addresses in the order they came.
class FaceServer {
 public:
  using Reply = std::function<void(script::Connection&)>;

  FaceServer(std::map<std::string, Reply> replies, int nConnections)
      : m_Replies(std::move(replies)),
        m_Server([this](script::Connection& connection) { Serve(connection); }, nConnections) {
    // The manager's web address is pointed at this server's port, so the server has to exist
    // before a face is asked for.
    std::snprintf(CGlobalData::m_szAspWeb, sizeof(CGlobalData::m_szAspWeb), "http://127.0.0.1:%u", m_Server.Port());
  }
  ~FaceServer() {
    // Serve uses the members below, so the server is stopped and joined before they go.
    m_Server.Stop();
    m_Server.Join();
  }

  // Returns a copy under the lock, because requests may be recorded while a test is reading.
  std::vector<std::string> Targets() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Targets;
  }
  int Accepted() const { return m_Server.Accepted(); }

 private:
  void Serve(script::Connection& connection) {
    const std::string head = connection.ReadHead();
    // The downloader asks for "/" followed by the address's path, which starts with "/" itself.
    const size_t begin = head.find_first_not_of('/', head.find(' ') + 1);
    // Leading slashes are dropped and one is put back, so a request for //CustomFace.asp is
    // recorded as /CustomFace.asp and matches what Target builds.
    const std::string target = "/" + head.substr(begin, head.find(' ', begin) - begin);
    {
      // The lock ends before the reply starts; a reply waiting at a gate would otherwise block
      // Targets.
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Targets.push_back(target);
    }
    auto found = m_Replies.find(target);
    if (found == m_Replies.end())
      connection.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    else
      found->second(connection);
  }

  std::map<std::string, Reply> m_Replies;
  std::mutex m_Mutex;
  std::vector<std::string> m_Targets;
  // Declared last so that the replies, the mutex and the list exist before the server can call
  // Serve.
  script::Server m_Server;
};

FaceServer::Reply Face(const std::string& body) {
  // The body is captured by value, as the reply is sent after Face has returned.
  return [body](script::Connection& connection) { connection.Send(Ok(body, body.size())); };
}

struct FaceEvent {
  DWORD dwUserID;
  DWORD dwCustomID;
  DWORD dwDataSize;
  std::string pixels;
};

class RecordingFaceSink : public CBorrowedSink<ICustomFaceEvent, IID_ICustomFaceEvent, VER_ICustomFaceEvent> {
 public:
  bool OnEventSystemFace(DWORD, WORD) override { return true; }
  bool OnEventCustomFace(DWORD dwUserID, DWORD dwCustomID, const tagCustomFaceInfo& Info) override {
    // The pixels are copied, so the record does not depend on the caller's buffer after the call.
    m_Events.push_back(FaceEvent{dwUserID, dwCustomID, Info.dwDataSize,
                                 std::string(reinterpret_cast<const char*>(Info.dwCustomFace), kFaceBytes)});
    return true;
  }
  std::vector<FaceEvent> m_Events;
};

// The manager with the bytes received so far in view.
class InspectedManager : public CCustomFaceManager {
 public:
  DWORD ReceivedBytes() const { return m_CustomFaceInfo.dwDataSize; }
  // The face being downloaded still counts, as it stays in the array until it is done.
  INT_PTR QueuedRequests() const { return m_RequestArray.GetCount(); }
};

class CustomFaceManagerTest : public ::testing::Test {
 protected:
  InspectedManager manager;
  RecordingFaceSink sink;

  void SetUp() override {
    // The avatar pack is written beside the program, as the lobby runs in its own folder.
    ASSERT_TRUE(SetCurrentDirectoryA(WorkFolder().c_str()));
    ASSERT_TRUE(manager.SetCustomFaceEvent(&sink));
  }
  bool EventsReach(size_t nCount) { return PumpUntil([&] { return sink.m_Events.size() >= nCount; }); }
  bool QueueEmpties() { return PumpUntil([&] { return manager.QueuedRequests() == 0; }); }
  // An empty string stands for a face the cache refused, which cannot equal a face of 10000 bytes.
  std::string CachedPixels(DWORD dwUserID, DWORD dwCustomID) {
    tagCustomFaceInfo info{};
    if (!manager.LoadUserCustomFace(dwUserID, dwCustomID, info)) return "";
    // The size handed back is that of the whole structure, while the event of a download carries
    // the 10000 pixel bytes.
    EXPECT_EQ(info.dwDataSize, sizeof(tagCustomFaceInfo));
    return std::string(reinterpret_cast<const char*>(info.dwCustomFace), kFaceBytes);
  }
};

TEST_F(CustomFaceManagerTest, AWholeFaceIsCachedPackedReportedAndReadBack) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  const std::string face = FaceBytes(3);
  // The server comes before the request because its constructor sets the address.
  FaceServer server({{Target(7, 31), Face(face)}}, 1);
  EXPECT_TRUE(manager.LoadUserCustomFace(7, 31));
  ASSERT_TRUE(EventsReach(1));
  EXPECT_EQ(server.Targets(), std::vector<std::string>{Target(7, 31)});
  const FaceEvent& event = sink.m_Events[0];
  EXPECT_EQ(event.dwUserID, 7u);
  EXPECT_EQ(event.dwCustomID, 31u);
  EXPECT_EQ(event.dwDataSize, kFaceBytes);
  EXPECT_EQ(event.pixels, face);

  // The file holds 10004 as its data size although the event reported 10000, so the two numbers
  // are not interchangeable.
  EXPECT_EQ(ReadFile(CacheFile(7)), CacheRecord(31, 10004, face));
  EXPECT_GT(fs::file_size(PackFile(31)), 0u);
  EXPECT_FALSE(fs::exists(WorkFolder() / "CustomFace" / "31.png"));  // the pack's temporary picture
  EXPECT_EQ(CachedPixels(7, 31), face);
  // Both the user and the face's number must match: user 7 has a file but not for face 32, and
  // user 8 has none.
  EXPECT_EQ(CachedPixels(7, 32), "");
  EXPECT_EQ(CachedPixels(8, 31), "");
}

// Each faulty reply is followed by a good one for another user: the faulty request is dropped
// without a report or a cache file, and the next one starts.
TEST_F(CustomFaceManagerTest, AFaultyReplyIsDroppedAndTheNextFaceFetched) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  struct Case {
    const char* name;
    FaceServer::Reply reply;
  };
  const Case cases[] = {
      {"short body", Face(FaceBytes(1, 6000))},
      {"one byte short", Face(FaceBytes(1, kFaceBytes - 1))},
      {"empty body", Face("")},
      {"404", [](script::Connection& c) { c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"); }},
      {"reset in the body",
       [](script::Connection& c) {
         // Half of the announced 10000 bytes arrive before the connection is reset; the next case
         // sends the same half and closes normally.
         c.Send(Ok(FaceBytes(1, 5000), kFaceBytes));
         c.ResetOnClose();
       }},
      {"closed in the body", [](script::Connection& c) { c.Send(Ok(FaceBytes(1, 5000), kFaceBytes)); }},
  };
  DWORD dwUserID = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case takes two new users, from 100 and 101 on, so a cache file left by an earlier case
    // cannot satisfy a later check.
    const DWORD dwBad = dwUserID++, dwGood = dwUserID++;
    const std::string face = FaceBytes(static_cast<BYTE>(dwGood));
    FaceServer server({{Target(dwBad, 1), c.reply}, {Target(dwGood, 2), Face(face)}}, 2);
    sink.m_Events.clear();
    manager.LoadUserCustomFace(dwBad, 1);
    manager.LoadUserCustomFace(dwGood, 2);
    ASSERT_TRUE(EventsReach(1));
    EXPECT_TRUE(QueueEmpties());
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{Target(dwBad, 1), Target(dwGood, 2)}));
    // The good face's event proves that the queue went on, and the count of one that the faulty
    // face was not reported.
    ASSERT_EQ(sink.m_Events.size(), 1u);
    EXPECT_EQ(sink.m_Events[0].dwUserID, dwGood);
    EXPECT_FALSE(fs::exists(CacheFile(dwBad)));
    // Good faces use number 2, so a pack file for 1 could only come from a faulty reply.
    EXPECT_FALSE(fs::exists(PackFile(1)));
    EXPECT_EQ(CachedPixels(dwGood, 2), face);
  }
}

TEST_F(CustomFaceManagerTest, BlocksBeyondTheFaceAreDroppedWhole) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  const std::string face = FaceBytes(9);
  script::Gate rest;
  FaceServer server({{Target(5, 6),
                      [&](script::Connection& c) {
                        script::GateOpener guard(rest);
                        // The reply announces 12000 bytes but sends exactly a face, then waits.
                        // The other 2000 go out after the manager has counted 10000, so they
                        // arrive as a block of their own and must leave the face untouched.
                        c.Send(Ok(face, kFaceBytes + 2000));
                        rest.Wait();
                        c.Send(FaceBytes(200, 2000));
                      }}},
                    1);
  manager.LoadUserCustomFace(5, 6);
  ASSERT_TRUE(PumpUntil([&] { return manager.ReceivedBytes() == kFaceBytes; }));
  rest.Open();
  ASSERT_TRUE(EventsReach(1));
  EXPECT_EQ(sink.m_Events[0].dwDataSize, kFaceBytes);
  EXPECT_EQ(sink.m_Events[0].pixels, face);
  EXPECT_EQ(CachedPixels(5, 6), face);
}

// A block that would pass the face is dropped, and so is every later one even where it would
// fit: the face stays short, so nothing is kept.
TEST_F(CustomFaceManagerTest, NoBlockAfterADroppedOneIsTaken) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  script::Gate more, last;
  FaceServer server({{Target(8, 1),
                      [&](script::Connection& c) {
                        script::GateOpener guardMore(more), guardLast(last);
                        // After 9000 bytes, a block of 4096 would reach 13096 and is dropped. The
                        // last 1000 would make exactly 10000, a face of the right length with a
                        // hole in it, and must be refused for that reason.
                        c.Send(Ok(FaceBytes(1, 9000), 9000 + 4096 + 1000));
                        more.Wait();
                        c.Send(FaceBytes(2, 4096));
                        last.Wait();
                        c.Send(FaceBytes(3, 1000));
                      }},
                     {Target(9, 1), Face(FaceBytes(9))}},
                    2);
  manager.LoadUserCustomFace(8, 1);
  // The second user's face is there to be waited for: its event shows that the first request has
  // ended, which itself sends none.
  manager.LoadUserCustomFace(9, 1);
  ASSERT_TRUE(PumpUntil([&] { return manager.ReceivedBytes() == 9000; }));
  more.Open();
  // The condition is never true, so this just lets messages run for the given time before the
  // count is checked again.
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(manager.ReceivedBytes(), 9000u);
  last.Open();
  ASSERT_TRUE(EventsReach(1));
  EXPECT_EQ(sink.m_Events[0].dwUserID, 9u);
  EXPECT_FALSE(fs::exists(CacheFile(8)));
}

TEST_F(CustomFaceManagerTest, OneDownloadAtATimeInTheQueuesOrder) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // Declared before the server, so the gate is still there while the server's replies are stopped.
  script::Gate first;
  std::map<std::string, FaceServer::Reply> replies;
  replies[Target(1, 10)] = [&](script::Connection& c) {
    script::GateOpener guard(first);
    first.Wait();
    c.Send(Ok(FaceBytes(10), kFaceBytes));
  };
  // Face 21 gets a reply too although it should never be requested; a request for it would show up
  // in the list of targets.
  for (auto [user, custom] : {std::pair{1, 11}, {2, 21}, {2, 22}, {3, 30}})
    replies[Target(user, custom)] = Face(FaceBytes(static_cast<BYTE>(custom)));
  FaceServer server(replies, 4);

  manager.LoadUserCustomFace(1, 10);  // starts at once
  // The first download must be in flight before the others are queued, otherwise user 1's second
  // face could replace the first instead of following it.
  ASSERT_TRUE(PumpUntil([&] { return server.Accepted() == 1; }));
  manager.LoadUserCustomFace(2, 21);  // waits
  manager.LoadUserCustomFace(1, 11);  // user 1's older face is in flight: fetched after it
  manager.LoadUserCustomFace(2, 22);  // user 2 waits: its face is replaced
  manager.LoadUserCustomFace(2, 22);  // already queued
  manager.LoadUserCustomFace(3, 30);
  // The queue holds 1/10 in flight, then 2/22 in the place of 2/21, 1/11 and 3/30. The repeated
  // 2/22 adds nothing.
  EXPECT_EQ(manager.QueuedRequests(), 4);
  PumpUntil([] { return false; }, 200);
  // With the first reply still held back, a second connection would mean two downloads at once.
  EXPECT_EQ(server.Accepted(), 1);
  first.Open();

  ASSERT_TRUE(EventsReach(4));
  EXPECT_EQ(server.Targets(), (std::vector<std::string>{Target(1, 10), Target(2, 22), Target(1, 11), Target(3, 30)}));
  std::vector<std::pair<DWORD, DWORD>> reported;
  for (const FaceEvent& e : sink.m_Events) reported.emplace_back(e.dwUserID, e.dwCustomID);
  EXPECT_EQ(reported, (std::vector<std::pair<DWORD, DWORD>>{{1, 10}, {2, 22}, {1, 11}, {3, 30}}));
  EXPECT_EQ(CachedPixels(1, 11), FaceBytes(11));
  EXPECT_EQ(CachedPixels(1, 10), "");  // replaced by the newer face
}

TEST_F(CustomFaceManagerTest, WithoutASinkFacesAreStillCachedAndTheQueueGoesOn) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // A null sink is accepted and takes the place of the one set in SetUp.
  RecordingFaceSink* none = nullptr;
  EXPECT_TRUE(manager.SetCustomFaceEvent(none));
  FaceServer server({{Target(40, 1), Face(FaceBytes(40))}, {Target(41, 1), Face(FaceBytes(41))}}, 2);
  manager.LoadUserCustomFace(40, 1);
  manager.LoadUserCustomFace(41, 1);
  ASSERT_TRUE(QueueEmpties());
  // Waits for the file itself, so the checks do not depend on whether the queue empties before or
  // after it is written.
  PumpUntil([&] { return fs::exists(CacheFile(41)); });
  EXPECT_EQ(CachedPixels(40, 1), FaceBytes(40));
  EXPECT_EQ(CachedPixels(41, 1), FaceBytes(41));
  EXPECT_TRUE(sink.m_Events.empty());
}

TEST_F(CustomFaceManagerTest, TheCacheRefusesFilesThatAreNotThisFace) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  const std::string pixels = FaceBytes(77);
  struct Case {
    const char* name;
    std::string file;
    bool accepted;
  };
  // A file is taken only at exactly 10008 bytes, with the wanted number and a data size of 10004;
  // each refused case breaks one of these or is empty.
  const Case cases[] = {
      {"the face", CacheRecord(4, 10004, pixels), true},
      {"one byte short", CacheRecord(4, 10004, pixels).substr(0, 10007), false},
      {"one byte long", CacheRecord(4, 10004, pixels) + "x", false},
      {"another face", CacheRecord(5, 10004, pixels), false},
      {"another data size", CacheRecord(4, 10000, pixels), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    WriteFile(CacheFile(60), c.file);
    EXPECT_EQ(CachedPixels(60, 4) == pixels, c.accepted) << c.name;
  }
  EXPECT_EQ(CachedPixels(61, 4), "");  // no file

  // Saving directly takes 2500 pixels and writes the same 10008 bytes and pack file as a download.
  std::vector<DWORD> face(2500, 0x00123456);
  EXPECT_TRUE(manager.SaveUserCustomFace(62, 9, face.data()));
  EXPECT_EQ(fs::file_size(CacheFile(62)), 10008u);
  EXPECT_TRUE(fs::exists(PackFile(9)));
}

TEST_F(CustomFaceManagerTest, AnUnwritableCacheStillPacksAndReports) {
  if (!tq::InOwnFolder()) return tq::RerunInOwnFolder();
  // A folder of that name makes opening the file for writing fail, while its parent stays writable
  // for the pack file.
  fs::create_directories(CacheFile(70));  // a folder where the file would go
  FaceServer server({{Target(70, 3), Face(FaceBytes(70))}}, 1);
  manager.LoadUserCustomFace(70, 3);
  ASSERT_TRUE(EventsReach(1));
  EXPECT_TRUE(fs::is_directory(CacheFile(70)));
  EXPECT_TRUE(fs::exists(PackFile(3)));
  EXPECT_EQ(sink.m_Events[0].pixels, FaceBytes(70));
}

TEST(CustomFaceEvents, TheSinkIsAskedForItsInterface) {
  CCustomFaceManager manager;
  RecordingFaceSink sink;
  EXPECT_TRUE(manager.SetCustomFaceEvent(&sink));
  CBorrowedSink<IDownLoadSink, IID_IDownLoadSink, VER_IDownLoadSink>* other = nullptr;
  // This sink has the right methods but answers to another interface number, so it must be turned
  // down: the manager goes by what the object says when asked, not by its C++ type.
  struct NotASink : public CBorrowedSink<ICustomFaceEvent, IID_IDownLoadSink, VER_IDownLoadSink> {
    bool OnEventSystemFace(DWORD, WORD) override { return true; }
    bool OnEventCustomFace(DWORD, DWORD, const tagCustomFaceInfo&) override { return true; }
  } notASink;
  EXPECT_FALSE(manager.SetCustomFaceEvent(&notASink));
  // A null pointer clears the sink whatever interface its type names, as there is no object to
  // ask.
  EXPECT_TRUE(manager.SetCustomFaceEvent(other));
  EXPECT_EQ(CCustomFaceManager::GetInstance(), &manager);
}

TEST(CustomFaceComponent, IsMadeByNameWithItsThreeInterfaces) {
  ComponentHelper<ICustomFaceManager> helper(IID_ICustomFaceManager, VER_ICustomFaceManager, "Facework.dll",
                                             CUSTOM_FACE_MANAGER_CREATE_PROC);
  ASSERT_TRUE(helper.CreateInstance()) << helper.GetErrorDescribe();
  // The manager receives download events itself, so it offers that interface. It sends face events
  // rather than receiving them, so asking for ICustomFaceEvent gives null.
  EXPECT_NE(helper->QueryInterface(IID_IDownLoadSink, VER_IDownLoadSink), nullptr);
  EXPECT_EQ(helper->QueryInterface(IID_IUnknownEx, VER_IUnknownEx), static_cast<IUnknownEx*>(helper.GetInterface()));
  EXPECT_EQ(helper->QueryInterface(IID_ICustomFaceEvent, VER_ICustomFaceEvent), nullptr);
}

}  // namespace
