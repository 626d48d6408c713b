/*
 * Drives the head parser, the chunk decoder, the socket and the downloader, mostly against
 * scripted servers on the loopback address, and compares what they send and report with exact
 * expectations. A script answers on its own thread while the test pumps window messages, because
 * the socket advances only through its notifications. The recording sink turns events into
 * strings, so their order can be compared as one list. Variables that a script fills are read
 * after the server is joined. Where timing matters, a gate holds back the second part of an answer
 * until the client has reached the wanted state.
 */
#include "DownLoad.h"
// The lobby's frame and rooms include both: their socket constants must not collide.
#include "Wirecore.h"

#include "BorrowedSink.h"
#include "ScriptServer.h"
#include "pump_until.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using tq::PumpUntil;

// Writes down every event of a download, in order.
class CRecordingSink : public CBorrowedSink<IDownLoadSink, IID_IDownLoadSink, VER_IDownLoadSink> {
 public:
  explicit CRecordingSink(CDownLoad& DownLoad) : m_DownLoad(DownLoad) {}

  bool OnDownLoadError(enDownLoadError DownLoadError) override {
    // The event is written as the enumerator's number, so the expected lists hold strings such as
    // "error 1".
    m_Events.push_back("error " + std::to_string(DownLoadError));
    // Set before the callback runs, because the callback may start a new download and clear the
    // flag again. Set afterwards, it would end the wait for that new download at once.
    m_bEnded = true;
    if (m_OnError) m_OnError();
    return true;
  }
  bool OnDownLoadStatus(enDownLoadStatus DownLoadStatus) override {
    m_Events.push_back("status " + std::to_string(DownLoadStatus));
    // Only the concluding status ends a run. The earlier ones, "status 0" and "status 1", leave
    // the pump waiting.
    if (DownLoadStatus == DownLoadStatus_Conclude) m_bEnded = true;
    return true;
  }
  bool OnDataStream(const VOID* pcbMailData, WORD wStreamSize) override {
    // The size comes as a WORD, so a body over 65535 bytes needs several calls. Appending by size
    // also keeps zero bytes. The pieces stay out of the event list because their number depends on
    // how the reads fall.
    m_Body.append(static_cast<const char*>(pcbMailData), wStreamSize);
    // One mismatch keeps this false for the rest of the run. The downloader has to count a piece
    // before handing it over: when a first piece of 3 bytes arrives here, GetDownLoadSize must
    // already be 3.
    m_bSizesAgree = m_bSizesAgree && m_DownLoad.GetDownLoadSize() == m_Body.size();
    return true;
  }
  bool OnDataInformation(DWORD dwTotalFileSize, LPCSTR pszEntityTag, LPCSTR pszLocation) override {
    // An empty entity tag leaves two blanks in a row, as in "info 3  /new/file.bin".
    m_Events.push_back("info " + std::to_string(dwTotalFileSize) + " " + pszEntityTag + " " + pszLocation);
    // Read during the event, since the downloader's total is back at 0 once the download has
    // concluded.
    m_dwTotalSeen = m_DownLoad.GetTotalSize();
    return true;
  }

  // The events, with the body's pieces left out.
  std::vector<std::string> m_Events;
  std::string m_Body;
  bool m_bEnded = false;
  bool m_bSizesAgree = true;
  DWORD m_dwTotalSeen = 0;
  std::function<void()> m_OnError;

 private:
  CDownLoad& m_DownLoad;
};

std::string Url(unsigned short wPort, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(wPort) + path;
}

// The text is compared byte for byte, so header order and the missing blanks after the colons
// count. The slash here comes before the one the targets bring along: "/p.bin" gives "GET
// //p.bin". The host is named without its port.
std::string Request(const std::string& target) {
  return "GET /" + target +
         " HTTP/1.1\r\nHost:127.0.0.1\r\nAccept:*/*\r\nUser-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
         "Connection:Keep-Alive\r\n\r\n";
}

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One download run to its end against whatever the test started.
struct DownLoadRun {
  // Declared before the sink, which binds a reference to it, so it is constructed first and
  // destroyed last.
  CDownLoad DownLoad;
  CRecordingSink Sink{DownLoad};

  bool Start(const std::string& url) { return DownLoad.PerformDownLoad(url.c_str(), &Sink); }
  // Ends on an error as well as on the conclusion, so a test still has to check which of the two
  // came last.
  bool RunToEnd() { return PumpUntil([this] { return Sink.m_bEnded; }); }
};

TEST(CHeadTranslate, ReadsTheEntityTagTheLengthAndTheLines) {
  char szHead[] = "HTTP/1.1 200 OK\r\nETag: \"abc\"\r\nContent-Length: 5\r\nServer: x\r\n\r\n";
  CHeadTranslate Head;
  // The size leaves out the literal's terminating zero; the parser is told the length and gets
  // only the head's own bytes.
  Head.SetHeadData(reinterpret_cast<BYTE*>(szHead), sizeof(szHead) - 1);
  EXPECT_STREQ(Head.GetFileEntityTag(), "abc");
  EXPECT_EQ(Head.GetTotalFileSize(), 5u);
  EXPECT_TRUE(Head.HasTotalFileSize());
  EXPECT_FALSE(Head.IsChunkedBody());
  // One byte longer than the limit of 10 passed below, which leaves room for the terminating zero.
  char szLine[11] = "";
  EXPECT_EQ(Head.GetLineString(0, szLine, 10), 10);
  EXPECT_STREQ(szLine, "HTTP/1.1 2");
  // Lines count from 0 with the status line, so 3 is "Server: x". The result is the number of
  // characters copied: 9 here, 10 for the status line cut at the limit, and 0 for a line that does
  // not exist.
  EXPECT_EQ(Head.GetLineString(3, szLine, 10), 9);
  EXPECT_STREQ(szLine, "Server: x");
  EXPECT_EQ(Head.GetLineString(9, szLine, 10), 0);
  Head.CleanData();
  EXPECT_EQ(Head.GetTotalFileSize(), 0u);
  EXPECT_STREQ(Head.GetFileEntityTag(), "");
}

// The lower-case "content-length" is not taken as a length, while the value "Chunked" is accepted
// despite its capital. The tag of 40 characters is cut to 31.
TEST(CHeadTranslate, ComparesTheKnownPrefixesExactlyAndCutsLongTags) {
  std::string head = "HTTP/1.1 200 OK\r\ncontent-length: 9\r\nETag: \"" + std::string(40, 't') +
                     "\"\r\nTransfer-Encoding: Chunked\r\n\r\n";
  CHeadTranslate Head;
  Head.SetHeadData(reinterpret_cast<BYTE*>(head.data()), static_cast<WORD>(head.size()));
  EXPECT_FALSE(Head.HasTotalFileSize());
  EXPECT_EQ(Head.GetTotalFileSize(), 0u);
  EXPECT_EQ(std::string(Head.GetFileEntityTag()), std::string(31, 't'));
  EXPECT_TRUE(Head.IsChunkedBody());
}

TEST(CHeadTranslate, EndsOnHeadsUpToTheLargestSizeWithoutAFinalLineEnd) {
  // A 16-bit position wraps to 0 when it passes 65535. Stepping over a two-byte line end from
  // 65534, or by one from 65535, would do that and start the scan again from the front, so these
  // sizes show that the parser stops.
  for (size_t nSize : {size_t(65533), size_t(65534), size_t(65535)}) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nX: ";
    head.resize(nSize, 'x');
    CHeadTranslate Head;
    Head.SetHeadData(reinterpret_cast<BYTE*>(head.data()), static_cast<WORD>(head.size()));
    EXPECT_EQ(Head.GetTotalFileSize(), 7u) << nSize;
    char szLine[16] = "";
    EXPECT_EQ(Head.GetLineString(2, szLine, 15), 15) << nSize;
    EXPECT_EQ(Head.GetLineString(3, szLine, 15), 0) << nSize;
  }
}

TEST(CChunkedBody, DecodesChunksHoweverTheyAreSplit) {
  // The sizes are hexadecimal: E is 14, the length of " in", two line ends and "chunks.". A line
  // end inside a chunk is therefore data. The extension after the semicolon and the trailer line
  // must not reach the output.
  const std::string body = "4\r\nWiki\r\n5;name=value\r\npedia\r\nE\r\n in\r\n\r\nchunks.\r\n0\r\nTrailer: x\r\n\r\n";
  // The same body goes in whole and in pieces of 1, 3 and 7 bytes, so cuts fall inside size lines,
  // data and line ends, and the decoder has to carry its state between calls.
  for (size_t nPiece : {body.size(), size_t(1), size_t(3), size_t(7)}) {
    SCOPED_TRACE(nPiece);
    CChunkedBody Decoder;
    std::string decoded;
    CChunkedBody::enResult Result = CChunkedBody::Result_More;
    for (size_t i = 0; i < body.size(); i += nPiece) {
      std::string piece = body.substr(i, nPiece);
      Result = Decoder.Feed(reinterpret_cast<const BYTE*>(piece.data()), static_cast<DWORD>(piece.size()),
                            [&](const BYTE* pcbRun, DWORD dwRun) {
                              decoded.append(reinterpret_cast<const char*>(pcbRun), dwRun);
                              return true;
                            });
      // The end may be reported only with the last byte. The size 0 alone does not finish the
      // body, since the trailer and its blank line still follow.
      if (i + nPiece < body.size()) {
        ASSERT_EQ(Result, CChunkedBody::Result_More);
      }
    }
    EXPECT_EQ(Result, CChunkedBody::Result_Finished);
    EXPECT_EQ(decoded, "Wikipedia in\r\n\r\nchunks.");
  }
}

TEST(CChunkedBody, RefusesBrokenFrames) {
  // In order: a size that is no hexadecimal digit, an empty size line, data not followed by a line
  // end, a size line ended without a carriage return, and a size of nine digits where 32 bits hold
  // eight.
  for (const char* pszBody : {"x\r\n", "\r\n", "4\r\nWikiX\r\n", "4\nWiki", "FFFFFFFFF\r\n"}) {
    SCOPED_TRACE(pszBody);
    CChunkedBody Decoder;
    EXPECT_EQ(Decoder.Feed(reinterpret_cast<const BYTE*>(pszBody), static_cast<DWORD>(std::strlen(pszBody)),
                           [](const BYTE*, DWORD) { return true; }),
              CChunkedBody::Result_Invalid);
  }
}

TEST(CDownLoad, FetchesABodyOfAnnouncedLength) {
  std::string request;
  script::Server Server([&](script::Connection& Peer) {
    request = Peer.ReadHead();
    // The announced 5 bytes are split over two sends, "hel" and "lo". What follows "lo" in the
    // second send lies beyond the length and must not reach the sink.
    Peer.Send("HTTP/1.1 200 OK\r\nETag: \"abc\"\r\nContent-Length: 5\r\n\r\nhel");
    Peer.Send("lo and bytes beyond the length");
    // Staying with the connection instead of returning means the download has to end by its
    // length, not by a close from the server.
    Peer.PeerClosed();
  });
  DownLoadRun Run;
  ASSERT_TRUE(Run.Start(Url(Server.Port(), "/files/a.bin?v=1")));
  EXPECT_EQ(Run.DownLoad.GetDownLoadStatus(), DownLoadStatus_Connect);
  EXPECT_FALSE(Run.Start(Url(Server.Port(), "/other")));  // one download at a time
  ASSERT_TRUE(Run.RunToEnd());
  Server.Join();
  EXPECT_EQ(request, Request("/files/a.bin?v=1"));
  // The second start that was refused above leaves no event behind. The information comes after
  // "status 1" and before the conclusion.
  EXPECT_EQ(Run.Sink.m_Events,
            (std::vector<std::string>{"status 0", "status 1", "info 5 abc /files/a.bin?v=1", "status 2"}));
  EXPECT_EQ(Run.Sink.m_Body, "hello");
  EXPECT_EQ(Run.Sink.m_dwTotalSeen, 5u);
  EXPECT_TRUE(Run.Sink.m_bSizesAgree);
  EXPECT_EQ(Run.DownLoad.GetDownLoadStatus(), DownLoadStatus_Conclude);
  EXPECT_EQ(Run.DownLoad.GetTotalSize(), 0u);
  EXPECT_EQ(Run.DownLoad.GetDownLoadSize(), 0u);
}

TEST(CDownLoad, BodiesWithoutALengthOrInChunksOrEmptyComplete) {
  // Larger than the 65535 bytes one OnDataStream call can carry, so this body must be put together
  // from several pieces.
  std::string large(100000, '\0');
  // The product repeats every 256 bytes, and the quotient shifts it by one every 251. Byte 0 is 0
  // and byte 256 is 1, so a lost or repeated block of 256 bytes does not go unnoticed.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 251);
  struct Case {
    const char* pszName;
    std::string response;
    std::string body;
    bool bClose;
  };
  const Case Cases[] = {
      {"until the close", "HTTP/1.0 200 OK\r\n\r\n" + large, large, true},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nchunky\r\n1;x\r\n!\r\n0\r\n\r\n", "chunky!", false},
      {"empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", false},
      {"large", Ok(large), large, false},
  };
  for (const Case& Item : Cases) {
    SCOPED_TRACE(Item.pszName);
    script::Server Server([&](script::Connection& Peer) {
      Peer.ReadHead();
      Peer.Send(Item.response);
      // For a body without a length the script returns, and the closed connection marks the end.
      // In the other cases it stays, so the end has to be found from the length or the last chunk.
      if (!Item.bClose) Peer.PeerClosed();
    });
    DownLoadRun Run;
    ASSERT_TRUE(Run.Start(Url(Server.Port(), "/f")));
    ASSERT_TRUE(Run.RunToEnd());
    EXPECT_EQ(Run.Sink.m_Events.back(), "status 2");
    EXPECT_EQ(Run.Sink.m_Body.size(), Item.body.size());
    // Compared as a bool, so a mismatch does not print the 100000 bytes of the large body.
    EXPECT_TRUE(Run.Sink.m_Body == Item.body);
    EXPECT_TRUE(Run.Sink.m_bSizesAgree);
  }
}

// Tells when a download waits for the end of a redirect's body.
class CProbeDownLoad : public CDownLoad {
 public:
  bool SkippingRedirectBody() const { return m_bSkipRedirectBody; }
};

// The new request may go out only after the old body has been read to its end; otherwise the
// leftover bytes would be taken for the start of the next answer's head.
TEST(CDownLoad, FollowsARelativeRedirectOnTheSameConnectionPastItsBody) {
  struct Case {
    const char* pszName;
    std::string head;
    std::string bodyStart;
    std::string bodyRest;
  };
  const Case Cases[] = {
      {"with a length", "HTTP/1.1 302 Found\r\nLocation: /new/file.bin\r\nContent-Length: 10\r\n\r\n", "mov", "ed here\r\n"},
      {"in chunks", "HTTP/1.1 302 Found\r\nLocation: /new/file.bin\r\nTransfer-Encoding: chunked\r\n\r\n", "5\r\nmo",
       "ved\r\n0\r\n\r\n"},
  };
  // In the first case 3 + 9 = 12 bytes follow the head although the length says 10. The extra line
  // end must not disturb the answer that comes next.
  for (const Case& Item : Cases) {
    SCOPED_TRACE(Item.pszName);
    std::vector<std::string> requests;
    script::Gate BodyRest;
    script::Server Server([&](script::Connection& Peer) {
      requests.push_back(Peer.ReadHead());
      Peer.Send(Item.head + Item.bodyStart);
      BodyRest.Wait();
      Peer.Send(Item.bodyRest);  // arrives after the redirect's head was read
      requests.push_back(Peer.ReadHead());
      Peer.Send(Ok("new"));
      Peer.PeerClosed();
    });
    // Declared after the server and so destroyed before it. If an assertion leaves the test early,
    // the gate opens and the script does not stay waiting.
    script::GateOpener OpenAtEnd(BodyRest);
    CProbeDownLoad DownLoad;
    CRecordingSink Sink(DownLoad);
    ASSERT_TRUE(DownLoad.PerformDownLoad(Url(Server.Port(), "/old").c_str(), &Sink));
    // The rest is released only once the client is known to be waiting for it. Sent earlier, it
    // could arrive together with the head, and the waiting state would not be tested.
    ASSERT_TRUE(PumpUntil([&] { return DownLoad.SkippingRedirectBody(); }));
    BodyRest.Open();
    ASSERT_TRUE(PumpUntil([&] { return Sink.m_bEnded; }));
    Server.Join();
    EXPECT_EQ(Server.Accepted(), 1);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], Request("/new/file.bin"));
    // A single "status 0" shows that no second connection was reported, and the redirect's own
    // body appears neither as information nor as data.
    EXPECT_EQ(Sink.m_Events, (std::vector<std::string>{"status 0", "status 1", "info 3  /new/file.bin", "status 2"}));
    EXPECT_EQ(Sink.m_Body, "new");
  }
}

// With a length of 0 there is nothing to skip, so the second request must come without further
// bytes from the server; the script sends none before it reads that request.
TEST(CDownLoad, FollowsARelativeRedirectWithoutABodyAtOnce) {
  std::vector<std::string> requests;
  script::Server Server([&](script::Connection& Peer) {
    requests.push_back(Peer.ReadHead());
    Peer.Send("HTTP/1.1 302 Found\r\nLocation: /new/file.bin\r\nContent-Length: 0\r\n\r\n");
    requests.push_back(Peer.ReadHead());
    Peer.Send(Ok("new"));
    Peer.PeerClosed();
  });
  DownLoadRun Run;
  ASSERT_TRUE(Run.Start(Url(Server.Port(), "/old")));
  ASSERT_TRUE(Run.RunToEnd());
  Server.Join();
  EXPECT_EQ(Server.Accepted(), 1);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1], Request("/new/file.bin"));
  EXPECT_EQ(Run.Sink.m_Events, (std::vector<std::string>{"status 0", "status 1", "info 3  /new/file.bin", "status 2"}));
  EXPECT_EQ(Run.Sink.m_Body, "new");
}

TEST(CDownLoad, FollowsAnAbsoluteRedirectOverANewConnection) {
  // Started before the first server, whose answer needs this one's port for its location.
  script::Server Target([&](script::Connection& Peer) {
    Peer.ReadHead();
    Peer.Send(Ok("there"));
    Peer.PeerClosed();
  });
  bool bFirstClosed = false;
  script::Server First([&](script::Connection& Peer) {
    Peer.ReadHead();
    Peer.Send("HTTP/1.1 301 Moved\r\nLocation: " + Url(Target.Port(), "/there.bin") + "\r\nContent-Length: 0\r\n\r\n");
    bFirstClosed = Peer.PeerClosed();
  });
  DownLoadRun Run;
  ASSERT_TRUE(Run.Start(Url(First.Port(), "/here")));
  ASSERT_TRUE(Run.RunToEnd());
  First.Join();
  EXPECT_TRUE(bFirstClosed);
  // "status 0" appears twice because the absolute location leads to a second connection. The
  // redirect itself yields no "status 1".
  EXPECT_EQ(Run.Sink.m_Events,
            (std::vector<std::string>{"status 0", "status 0", "status 1", "info 5  /there.bin", "status 2"}));
  EXPECT_EQ(Run.Sink.m_Body, "there");
}

TEST(CDownLoad, StopsFollowingRedirectsAfterTen) {
  int nRequests = 0;
  script::Server Server([&](script::Connection& Peer) {
    // An empty head means that the client has closed the connection, which ends the script.
    // Without that the loop would go on answering.
    while (!Peer.ReadHead().empty()) {
      ++nRequests;
      Peer.Send("HTTP/1.1 303 See Other\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
    }
  });
  DownLoadRun Run;
  ASSERT_TRUE(Run.Start(Url(Server.Port(), "/loop")));
  ASSERT_TRUE(Run.RunToEnd());
  Server.Join();
  // The first request plus one for each redirect followed, 1 + 10 = 11. The redirect in the
  // eleventh answer is the one that fails the download.
  EXPECT_EQ(nRequests, 1 + CDownLoad::MAX_REDIRECT_COUNT);
  EXPECT_EQ(Run.Sink.m_Events, (std::vector<std::string>{"status 0", "error 0"}));
}

TEST(CDownLoad, RefusedAnswersAndBrokenOffBodiesFail) {
  struct Case {
    const char* pszName;
    std::string response;
  };
  // The filler of 2000 characters exceeds the socket's head buffer of 1024 bytes. The last three
  // cases break off or fail while data is still expected: inside the head, after 5 of 10 body
  // bytes, and at a chunk size that is not hexadecimal.
  const Case Cases[] = {
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
      {"redirect without a location", "HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n"},
      {"location too long", "HTTP/1.1 302 Found\r\nLocation: /" + std::string(300, 'a') + "\r\n\r\n"},
      {"head longer than the buffer", "HTTP/1.1 200 OK\r\nX-Filler: " + std::string(2000, 'f') + "\r\n\r\nbody"},
      {"closed before the head ended", "HTTP/1.1 200 OK\r\nContent-Le"},
      {"closed before the body ended", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"},
      {"broken chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
  };
  for (const Case& Item : Cases) {
    SCOPED_TRACE(Item.pszName);
    script::Server Server([&](script::Connection& Peer) {
      Peer.ReadHead();
      Peer.Send(Item.response);
    });
    DownLoadRun Run;
    ASSERT_TRUE(Run.Start(Url(Server.Port(), "/f")));
    ASSERT_TRUE(Run.RunToEnd());
    // Only the last event is compared, because the cases fail at different stages and some have
    // reported a status and the information before.
    EXPECT_EQ(Run.Sink.m_Events.back(), "error 0");
    EXPECT_EQ(Run.DownLoad.GetDownLoadStatus(), DownLoadStatus_Conclude);
  }
}

TEST(CDownLoad, ARefusedConnectionAndAnUnknownSchemeFail) {
  DownLoadRun Refused;
  // The start succeeds because connecting does not block. The refusal arrives later as a
  // notification and is reported as error 1, unlike the error 0 of a bad answer.
  ASSERT_TRUE(Refused.Start(Url(script::UnusedPort(), "/f")));
  ASSERT_TRUE(Refused.RunToEnd());
  EXPECT_EQ(Refused.Sink.m_Events, (std::vector<std::string>{"status 0", "error 1"}));

  DownLoadRun Secure;
  // An unknown scheme fails within the call: the sink gets its error before the function returns
  // false, and no "status 0" comes first.
  EXPECT_FALSE(Secure.Start("https://127.0.0.1/f"));
  EXPECT_EQ(Secure.Sink.m_Events, (std::vector<std::string>{"error 0"}));
  // A failed download stands at the concluded status too, although the sink was told of an error
  // and not of "status 2".
  EXPECT_EQ(Secure.DownLoad.GetDownLoadStatus(), DownLoadStatus_Conclude);
}

TEST(CDownLoad, TheSinkMayStartAgainFromItsErrorEvent) {
  script::Server Server([&](script::Connection& Peer) {
    Peer.ReadHead();
    Peer.Send(Ok("again"));
    Peer.PeerClosed();
  });
  DownLoadRun Run;
  bool bRestarted = false;
  Run.Sink.m_OnError = [&] {
    if (bRestarted) return;
    // Runs inside the error event. The start is accepted only if the downloader has already given
    // up its failed download by the time it calls the sink.
    bRestarted = Run.Start(Url(Server.Port(), "/f"));
    // Undoes the flag set just before this callback, so that RunToEnd waits for the second
    // download.
    Run.Sink.m_bEnded = false;
  };
  ASSERT_TRUE(Run.Start(Url(script::UnusedPort(), "/f")));
  ASSERT_TRUE(Run.RunToEnd());
  EXPECT_TRUE(bRestarted);
  EXPECT_EQ(Run.Sink.m_Body, "again");
  EXPECT_EQ(Run.Sink.m_Events.back(), "status 2");
}

// Reaches the socket's head buffer.
class CProbeSocket : public CWEBSocket {
 public:
  WORD HeadSize() const { return m_wHeadSize; }
};

class CSocketRecorder : public CBorrowedSink<IWEBSocketSink, IID_IWEBSocketSink, VER_IWEBSocketSink> {
 public:
  bool OnSocketLink(INT nErrorCode) override {
    m_nLinkError = nErrorCode;
    m_bLinked = true;
    return true;
  }
  bool OnSocketShut(BYTE cbShutReason) override {
    m_nShutReason = cbShutReason;
    return true;
  }
  VOID OnSocketDataMain(VOID* pData, WORD wDataSize) override { m_Body.append(static_cast<char*>(pData), wDataSize); }
  VOID OnSocketDataHead(VOID* pData, WORD wDataSize, INT nStatusCode) override {
    m_Heads.emplace_back(static_cast<char*>(pData), wDataSize);
    m_nStatusCode = nStatusCode;
  }

  bool m_bLinked = false;
  // These start at -1 because 0 is a real value for both the link error (success) and the shut
  // reason (closed by the owner).
  int m_nLinkError = -1;
  int m_nShutReason = -1;
  int m_nStatusCode = -1;
  std::vector<std::string> m_Heads;
  std::string m_Body;
};

TEST(CWEBSocket, AHeadSplitOverReadsIsReadAsOne) {
  const std::string firstPart = "HTTP/1.1 206 Partial\r\nContent-";
  const std::string secondPart = "Length: 4\r\n\r\nbody";
  script::Gate SecondPart;
  script::Server Server([&](script::Connection& Peer) {
    Peer.ReadHead();
    Peer.Send(firstPart);
    SecondPart.Wait();
    Peer.Send(secondPart);
    Peer.PeerClosed();
  });
  script::GateOpener OpenAtEnd(SecondPart);
  CProbeSocket Socket;
  CSocketRecorder Recorder;
  ASSERT_TRUE(Socket.SetWEBSocketSink(&Recorder));
  ASSERT_EQ(Socket.ConnectServer("127.0.0.1", Server.Port()), CONNECT_SUCCESS);
  // ConnectServer returning success only means that the attempt has begun; the outcome comes with
  // the link event, and the request is sent after it.
  ASSERT_TRUE(PumpUntil([&] { return Recorder.m_bLinked; }));
  EXPECT_EQ(Recorder.m_nLinkError, 0);
  char szRequest[] = "GET / HTTP/1.1\r\n\r\n";
  ASSERT_EQ(Socket.SendRequestData(szRequest, sizeof(szRequest) - 1), sizeof(szRequest) - 1);
  // Waits until the first part lies in the head buffer, so the second is certain to come in a
  // later read. Until then no head may be reported.
  ASSERT_TRUE(PumpUntil([&] { return Socket.HeadSize() == firstPart.size(); }));
  EXPECT_TRUE(Recorder.m_Heads.empty());
  SecondPart.Open();
  ASSERT_TRUE(PumpUntil([&] { return Recorder.m_Body == "body"; }));
  ASSERT_EQ(Recorder.m_Heads.size(), 1u);
  // The reported head includes its closing blank line, and "body", which came in the same send,
  // goes to the data event instead.
  EXPECT_EQ(Recorder.m_Heads[0], firstPart + "Length: 4\r\n\r\n");
  EXPECT_EQ(Recorder.m_nStatusCode, 206);
  Socket.CloseSocket(CWEBSocket::SHUT_REASON_INSIDE);
  EXPECT_EQ(Recorder.m_nShutReason, -1);  // the owner's own close is not reported
}

TEST(CWEBSocket, RefusesUnknownProxyTypesAndDataBeforeTheConnection) {
  CWEBSocket Socket;
  tagProxyServer Proxy = {};
  EXPECT_FALSE(Socket.SetProxyServerInfo(4, Proxy));
  EXPECT_TRUE(Socket.SetProxyServerInfo(PROXY_SOCKS4, Proxy));
  EXPECT_TRUE(Socket.SetProxyServerInfo(PROXY_NONE, Proxy));
  char cbData[] = "x";
  // A socket that has not been connected takes nothing and answers 0.
  EXPECT_EQ(Socket.SendRequestData(cbData, 1), 0);
  CSocketRecorder Recorder;
  EXPECT_TRUE(Socket.SetWEBSocketSink(&Recorder));
  // Clearing the sink matters here beyond the return value: the recorder is declared after the
  // socket and destroyed before it, and the socket does not own its sink.
  EXPECT_TRUE(Socket.SetWEBSocketSink(nullptr));
}

// A download whose socket goes through a proxy.
class CProxyDownLoad : public CDownLoad {
 public:
  bool UseProxy(BYTE cbProxyType, const tagProxyServer& Proxy) { return m_WEBSocket.SetProxyServerInfo(cbProxyType, Proxy); }
};

// Takes ints so that values above 127, such as 0x90, and zero bytes can be listed; a string
// literal would end at the first zero.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// The high byte goes first, as the SOCKS protocols want it: 8123 gives 0x1F, 0xBB.
std::string PortBytes(unsigned short wPort) { return Bytes({wPort >> 8, wPort & 0xFF}); }

struct ProxyCase {
  const char* pszName;
  BYTE cbProxyType;
  const char* pszUserName;
  const char* pszPassword;
  // Reads the handshake, answers it, and says whether the client was let through.
  std::function<bool(script::Connection&, unsigned short wTargetPort, std::string& handshake)> Answer;
};

TEST(CWEBSocket, ConnectsThroughEachKindOfProxyByteForByte) {
  const unsigned short wTargetPort = 8123;  // only named in the handshake; the proxy answers itself
  const ProxyCase Cases[] = {
      {"HTTP", PROXY_HTTP, "", "",
       [](script::Connection& Peer, unsigned short, std::string& handshake) {
         handshake = Peer.ReadHead();
         Peer.Send("HTTP/1.0 200 Connection established\r\n\r\n");
         return true;
       }},
      {"HTTP refused", PROXY_HTTP, "", "",
       [](script::Connection& Peer, unsigned short, std::string& handshake) {
         handshake = Peer.ReadHead();
         Peer.Send("HTTP/1.0 403 Forbidden\r\n\r\n");
         return false;
       }},
      {"SOCKS4", PROXY_SOCKS4, "", "",
       [](script::Connection& Peer, unsigned short, std::string& handshake) {
         // Nine bytes: version, command, two for the port, four for the address, and the zero that
         // ends an empty user name.
         handshake = Peer.ReadBytes(9);
         // The second byte decides in SOCKS4: 90 grants the request, 91 refuses it.
         Peer.Send(Bytes({0, 90, 0, 0, 0, 0, 0, 0}));
         return true;
       }},
      {"SOCKS4 refused", PROXY_SOCKS4, "", "",
       [](script::Connection& Peer, unsigned short, std::string& handshake) {
         handshake = Peer.ReadBytes(9);
         Peer.Send(Bytes({0, 91, 0, 0, 0, 0, 0, 0}));
         return false;
       }},
      {"SOCKS5", PROXY_SOCKS5, "", "",
       [](script::Connection& Peer, unsigned short, std::string& handshake) {
         handshake = Peer.ReadBytes(3);
         Peer.Send(Bytes({5, 0}));
         handshake += Peer.ReadBytes(10);
         Peer.Send(Bytes({5, 0, 0, 1, 10, 0, 0, 1, 0x1F, 0x90}));
         return true;
       }},
      {"SOCKS5 with a user and an IPv6 answer", PROXY_SOCKS5, "user", "pass",
       [](script::Connection& Peer, unsigned short, std::string& handshake) {
         handshake = Peer.ReadBytes(3);
         Peer.Send(Bytes({5, 2}));
         // The logon is a version byte, then the user name and the password, each behind its
         // length: 1 + 1 + 4 + 1 + 4 = 11 bytes for "user" and "pass".
         handshake += Peer.ReadBytes(1 + 1 + 4 + 1 + 4);
         Peer.Send(Bytes({1, 0}));
         handshake += Peer.ReadBytes(10);
         // Read as a name, the first address byte would be a length of 5, and the rest of
         // the address (with its blank) would come before the answer's head.
         Peer.Send(Bytes({5, 0, 0, 4, 5, 1, 2, 3, 4, 5, 6, 7, 8, ' ', 'x', 0, 0, 0, 0, 1, 0x1F, 0x90}));
         return true;
       }},
      {"SOCKS5 with a domain answer", PROXY_SOCKS5, "", "",
       [](script::Connection& Peer, unsigned short, std::string& handshake) {
         handshake = Peer.ReadBytes(3);
         Peer.Send(Bytes({5, 0}));
         handshake += Peer.ReadBytes(10);
         // Address type 3 puts a length before the name, so this answer has 11 bytes where the
         // IPv4 one has 10. The client must read exactly that many, or the HTTP head after it
         // would start at the wrong byte.
         Peer.Send(Bytes({5, 0, 0, 3, 4, 'h', 'o', 's', 't', 0x1F, 0x90}));
         return true;
       }},
      {"SOCKS5 wrong password", PROXY_SOCKS5, "user", "bad",
       [](script::Connection& Peer, unsigned short, std::string& handshake) {
         handshake = Peer.ReadBytes(3);
         Peer.Send(Bytes({5, 2}));
         handshake += Peer.ReadBytes(1 + 1 + 4 + 1 + 3);
         // A second byte other than 0 rejects the logon. The expected handshake ends with the
         // password, so the client must not go on to ask for the target.
         Peer.Send(Bytes({1, 1}));
         return false;
       }},
  };
  const std::string target = Bytes({127, 0, 0, 1});
  // Keyed by the case names above; a case without an entry here makes the lookup throw.
  const std::map<std::string, std::string> Expected = {
      {"HTTP", "CONNECT 127.0.0.1:8123 HTTP/1.0\r\nUser-Agent: TQPlatform/0.1\r\n\r\n"},
      {"HTTP refused", "CONNECT 127.0.0.1:8123 HTTP/1.0\r\nUser-Agent: TQPlatform/0.1\r\n\r\n"},
      {"SOCKS4", Bytes({4, 1}) + PortBytes(wTargetPort) + target + Bytes({0})},
      {"SOCKS4 refused", Bytes({4, 1}) + PortBytes(wTargetPort) + target + Bytes({0})},
      {"SOCKS5", Bytes({5, 1, 0}) + Bytes({5, 1, 0, 1}) + target + PortBytes(wTargetPort)},
      {"SOCKS5 with a user and an IPv6 answer",
       Bytes({5, 1, 2}) + Bytes({1, 4}) + "user" + Bytes({4}) + "pass" + Bytes({5, 1, 0, 1}) + target + PortBytes(wTargetPort)},
      {"SOCKS5 with a domain answer", Bytes({5, 1, 0}) + Bytes({5, 1, 0, 1}) + target + PortBytes(wTargetPort)},
      {"SOCKS5 wrong password", Bytes({5, 1, 2}) + Bytes({1, 4}) + "user" + Bytes({3}) + "bad"},
  };
  for (const ProxyCase& Item : Cases) {
    SCOPED_TRACE(Item.pszName);
    std::string handshake;
    std::string request;
    bool bThrough = false;
    script::Server Proxy([&](script::Connection& Peer) {
      bThrough = Item.Answer(Peer, wTargetPort, handshake);
      if (!bThrough) return;
      // After the handshake the ordinary request travels over the same connection, with the same
      // text as without a proxy.
      request = Peer.ReadHead();
      Peer.Send(Ok("via proxy"));
      Peer.PeerClosed();
    });
    tagProxyServer Server = {};
    Server.wProxyPort = Proxy.Port();
    std::strcpy(Server.szProxyServer, "127.0.0.1");
    std::strcpy(Server.szUserName, Item.pszUserName);
    std::strcpy(Server.szPassword, Item.pszPassword);
    CProxyDownLoad DownLoad;
    CRecordingSink Sink(DownLoad);
    ASSERT_TRUE(DownLoad.UseProxy(Item.cbProxyType, Server));
    // The handshake is finished before this returns, so a refusing proxy shows as false here, with
    // "error 0" as the only event and nothing to pump for.
    bool bStarted = DownLoad.PerformDownLoad(("http://127.0.0.1:" + std::to_string(wTargetPort) + "/p.bin").c_str(), &Sink);
    if (bStarted) {
      ASSERT_TRUE(PumpUntil([&] { return Sink.m_bEnded; }));
    }
    Proxy.Join();
    EXPECT_EQ(handshake, Expected.at(Item.pszName));
    if (bThrough) {
      EXPECT_TRUE(bStarted);
      EXPECT_EQ(request, Request("/p.bin"));
      EXPECT_EQ(Sink.m_Body, "via proxy");
      EXPECT_EQ(Sink.m_Events.back(), "status 2");
    } else {
      EXPECT_FALSE(bStarted);
      EXPECT_EQ(Sink.m_Events, (std::vector<std::string>{"error 0"}));
    }
  }
}

}  // namespace
