/*
 * Fetches addresses on background threads and hands the answers back to one window: start queues a
 * request, a worker runs it through libcurl, and a posted message tells the window to call
 * takeReplies. Before the network is used, start looks the address up in a process-wide script
 * table, whose answers take the same reply list, at once or when WebScriptComplete releases them.
 * Each Fetcher guards its lists with its own lock and the table has another; where both are held,
 * the Fetcher's is taken first. Cancelling works by request number, so a transfer still under way
 * finishes unheard.
 */
#include "WebFetch.h"

#include "WebAddress.h"
#include "WebBrowserScript.h"

#include <wininet.h>

#include <curl/curl.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <map>
#include <set>

namespace webbrowser {
namespace {

// ---- The script table -------------------------------------------------------------------

struct ScriptEntry {
  // The default lets scriptPage leave the status alone; WebScriptError overwrites it, with 0
  // standing for no answer.
  long status = 200;
  std::string contentType;
  std::string body;
  bool late = false;
  bool completed = false;
};

// One lock covers both the table and the set of live Fetchers, which is how WebScriptComplete
// finds the ones that may be holding requests.
struct Script {
  std::mutex lock;
  std::map<std::string, ScriptEntry> entries;
  std::set<Fetcher*> fetchers;
};
Script& script() {
  static Script s;
  return s;
}

// The body is copied, so the caller may free its buffer afterwards. Scripting an address again
// replaces the whole entry, so a late page that had been completed waits for a new
// WebScriptComplete.
void scriptPage(const char* url, const char* contentType, const void* body, size_t size, bool late) {
  if (!url) return;
  ScriptEntry entry;
  entry.contentType = contentType ? contentType : "text/html";
  if (body && size) entry.body.assign(static_cast<const char*>(body), size);
  entry.late = late;
  Script& s = script();
  std::lock_guard<std::mutex> hold(s.lock);
  s.entries[url] = std::move(entry);
}

// The scripted answer of an address; false when it goes to the network.
bool scriptedReply(const std::string& url, FetchReply& reply, bool& due) {
  Script& s = script();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.entries.find(url);
  if (it == s.entries.end()) return false;
  const ScriptEntry& entry = it->second;
  reply.url = url;
  reply.status = entry.status;
  reply.contentType = entry.contentType;
  // The caller must have set reply.kind, since it selects the limit. A body over the limit is cut
  // to it and the reply also fails, so a scripted page of 5 MiB ends as an error, as it would from
  // the network.
  reply.body = entry.body.substr(0, maxBodyBytes(reply.kind));
  reply.ok = entry.status >= 200 && entry.status < 300 && entry.body.size() <= maxBodyBytes(reply.kind);
  if (!reply.ok)
    reply.error = entry.status == 0 ? "no answer from " + url
                                    : entry.body.size() > maxBodyBytes(reply.kind)
                                          ? "the answer is larger than allowed"
                                          : "HTTP status " + std::to_string(entry.status);
  due = !entry.late || entry.completed;
  return true;
}

// ---- One transfer through libcurl -------------------------------------------------------

void initialiseCurl() {
  // A function-local static is initialised once even when several workers arrive together; the
  // others wait until libcurl is ready.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)ready;
}

// What the libcurl callbacks collect for a single request. A redirect gets a fresh Hop, so sizes
// and headers never add up across addresses.
struct Hop {
  size_t limit = 0;
  std::string body;
  bool bodyTooLarge = false;
  size_t headerBytes = 0;
  bool headersTooLarge = false;
  std::string contentType;
  std::string location;
  std::vector<std::string> setCookies;
  std::function<bool()> stopped;  // true once the transfer is no longer wanted
};

std::string_view trimmedLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

// The colon must follow the name directly, so "Set-Cookie2: a" does not pass for "Set-Cookie". The
// value is a view into the caller's line and has to be copied before that buffer goes away.
bool headerNamed(std::string_view line, const char* name, std::string_view& value) {
  const size_t n = std::strlen(name);
  if (line.size() <= n || line[n] != ':' || strncasecmp(line.data(), name, n) != 0) return false;
  value = trimmedLine(line.substr(n + 1));
  return true;
}

size_t onBody(char* data, size_t size, size_t count, void* context) {
  auto* hop = static_cast<Hop*>(context);
  const size_t n = size * count;
  // Counts the bytes that really arrive, which also catches an answer that announced no length.
  // Returning fewer bytes than were offered makes libcurl abort, and the flag lets fetchHop name
  // the reason.
  if (hop->body.size() + n > hop->limit) {
    hop->bodyTooLarge = true;
    return 0;
  }
  hop->body.append(data, n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
  auto* hop = static_cast<Hop*>(context);
  const size_t n = size * count;
  // The total is not reset by an interim answer, so a long series of them still runs into
  // kMaxHeaderBytes.
  hop->headerBytes += n;
  if (n > kMaxHeaderLineBytes || hop->headerBytes > kMaxHeaderBytes) {
    hop->headersTooLarge = true;
    return 0;
  }
  const std::string_view line(data, n);
  std::string_view value;
  if (line.compare(0, 5, "HTTP/") == 0) {  // a new answer (after an interim one) starts afresh
    hop->contentType.clear();
    hop->location.clear();
    hop->setCookies.clear();
  } else if (headerNamed(line, "Content-Type", value)) {
    hop->contentType = std::string(value);
  } else if (headerNamed(line, "Location", value)) {
    hop->location = std::string(value);
  } else if (headerNamed(line, "Set-Cookie", value)) {
    hop->setCookies.emplace_back(value);
  }
  return n;
}

// libcurl calls this repeatedly during a transfer, and a nonzero result aborts it. This is how
// cancelling or destroying the Fetcher cuts short a download already running.
int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Hop*>(context)->stopped() ? 1 : 0;
}

std::string cookieHeaderFor(const std::string& url) {
  // The first call only asks for the size; a size of at most 1 leaves room for no more than the
  // terminator, so no cookie line is sent.
  DWORD size = 0;
  if (!InternetGetCookieA(url.c_str(), nullptr, nullptr, &size) || size <= 1) return {};
  std::string cookies(size, '\0');
  if (!InternetGetCookieA(url.c_str(), nullptr, cookies.data(), &size)) return {};
  cookies.resize(size);
  return "Cookie: " + cookies;
}

// The request's own header lines: each "Name: value" on its own, bounded.
void appendExtraHeaders(const std::string& text, curl_slist*& headers) {
  size_t start = 0;
  while (start < text.size()) {
    // Splitting at either character turns "A: 1\r\nB: 2" into "A: 1", an empty piece and "B: 2";
    // the empty piece is skipped below.
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line.size() <= kMaxHeaderLineBytes && line.find(':') != std::string::npos)
      headers = curl_slist_append(headers, line.c_str());
    start = end + 1;
  }
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and answer; false with the reply's error set when the transfer failed.
bool fetchHop(const std::string& url, const FetchRequest& request, bool post, Hop& hop, long& status,
              std::string& error) {
  // True means only that an answer came in full; a 404 also returns true, and fetchFromNetwork
  // judges the status.
  CURL* curl = curl_easy_init();
  if (!curl) {
    error = "libcurl could not start a transfer";
    return false;
  }
  char curlError[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  const std::string cookies = cookieHeaderFor(url);
  if (!cookies.empty()) headers = curl_slist_append(headers, cookies.c_str());
  appendExtraHeaders(request.extraHeaders, headers);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are left to fetchFromNetwork, which checks each new address and gives it the cookies
  // that belong to it.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would be unsafe with several worker
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  // The limit of 30 seconds holds for one hop, so a chain of redirects may take longer in total.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Mozilla/4.0 (compatible; JuchuanWebControl 1.0)");
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(hop.limit));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
  // Without this libcurl never calls onProgress, and a transfer could not be cancelled.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (post) {
    // The explicit size allows zero bytes in the data. libcurl does not copy what
    // CURLOPT_POSTFIELDS points to, so the request must stay alive until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postData.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.postData.data());
  }
  const CURLcode result = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // The list may be freed only now, because libcurl uses it during the transfer without copying
  // it.
  curl_slist_free_all(headers);
  if (result == CURLE_OK) return true;
  if (hop.bodyTooLarge || result == CURLE_FILESIZE_EXCEEDED)
    error = "the answer of " + url + " is larger than " + std::to_string(hop.limit) + " bytes";
  else if (hop.headersTooLarge)
    error = "the answer of " + url + " has header lines that are too long";
  else
    error = "fetching " + url + " failed: " + (curlError[0] ? curlError : curl_easy_strerror(result));
  return false;
}

FetchReply fetchFromNetwork(uint64_t id, const FetchRequest& request, const std::function<bool()>& stopped) {
  initialiseCurl();
  FetchReply reply;
  reply.id = id;
  reply.kind = request.kind;
  reply.requestedUrl = request.url;
  std::string url = request.url;
  bool post = !request.postData.empty();
  for (int hops = 0;; ++hops) {
    // Checked on every round, so a redirect cannot lead to an address that start would not have
    // fetched.
    if (!isWebAddress(url)) {
      reply.error = "not a web address: " + url;
      return reply;
    }
    Hop hop;
    hop.limit = maxBodyBytes(request.kind);
    hop.stopped = stopped;
    long status = 0;
    const bool done = fetchHop(url, request, post, hop, status, reply.error);
    reply.url = url;
    reply.status = status;
    if (!done) return reply;
    // Stored before a redirect is followed, so that a cookie set by the redirecting answer is
    // already sent with the next hop.
    for (const std::string& cookie : hop.setCookies) InternetSetCookieA(url.c_str(), nullptr, cookie.c_str());
    // A redirect status without a Location falls through and ends as a failed reply with that
    // status.
    if (isRedirect(status) && !hop.location.empty()) {
      // At most kMaxRedirects requests are made for one start: with a value of 3, the third
      // redirect answer ends the chain.
      if (hops + 1 >= kMaxRedirects) {
        reply.error = "too many redirects from " + request.url;
        return reply;
      }
      url = resolveAddress(url, hop.location);
      // After 301, 302 or 303 a POST goes on as a GET without its data; 307 and 308 repeat the
      // POST.
      if (status == 303 || ((status == 301 || status == 302) && post)) post = false;
      continue;
    }
    reply.contentType = hop.contentType;
    reply.body = std::move(hop.body);
    reply.ok = status >= 200 && status < 300;
    if (!reply.ok) reply.error = "HTTP status " + std::to_string(status) + " from " + url;
    return reply;
  }
}

}  // namespace

// Limits in bytes, for example 4u << 20 = 4194304 for a page. A value outside the enumeration gets
// 0, which lets no body through.
size_t maxBodyBytes(FetchKind kind) {
  switch (kind) {
    case FetchKind::Page:
      return 4u << 20;
    case FetchKind::StyleSheet:
      return 1u << 20;
    case FetchKind::Image:
      return 8u << 20;
  }
  return 0;
}

// The thread sets done as its last act, so joining a worker marked done hardly waits.
struct Fetcher::Worker {
  std::thread thread;
  std::atomic<bool> done{false};
};

Fetcher::Fetcher(HWND window, UINT wakeMessage) : window_(window), wakeMessage_(wakeMessage) {
  Script& s = script();
  std::lock_guard<std::mutex> hold(s.lock);
  s.fetchers.insert(this);
}

Fetcher::~Fetcher() {
  {
    Script& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    // Leaves the table first, so that a later WebScriptComplete no longer finds this Fetcher.
    s.fetchers.erase(this);
  }
  stopping_ = true;
  cancelAll();
  // Joined without holding lock_, because a worker needs that lock to leave work().
  for (auto& worker : workers_) worker->thread.join();
}

uint64_t Fetcher::start(const FetchRequest& request) {
  joinFinished();
  std::lock_guard<std::mutex> hold(lock_);
  const uint64_t id = ++nextId_;
  FetchReply scripted;
  scripted.id = id;
  scripted.kind = request.kind;
  scripted.requestedUrl = request.url;
  bool due = false;
  if (scriptedReply(request.url, scripted, due)) {
    if (due) {
      replies_.push_back(std::move(scripted));
      PostMessageA(window_, wakeMessage_, 0, 0);
    } else {
      held_.push_back({id, request});
    }
    return id;
  }
  // The new thread blocks on lock_ until start returns. A worker lowers running_ under the same
  // lock that showed it an empty queue, so a request added here is either seen by a running worker
  // or gets a new one.
  queue_.push_back({id, request});
  if (running_ < kMaxTransfers) {
    ++running_;
    auto worker = std::make_unique<Worker>();
    // The heap object keeps its address when workers_ grows or is reordered, so the thread may
    // hold this pointer.
    Worker* w = worker.get();
    w->thread = std::thread([this, w] {
      work();
      w->done = true;
    });
    workers_.push_back(std::move(worker));
  }
  return id;
}

// A worker takes queued requests one after another until none is left.
void Fetcher::work() {
  for (;;) {
    Queued next;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (queue_.empty() || stopping_) {
        --running_;
        return;
      }
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    const uint64_t id = next.id;
    FetchReply reply = fetchFromNetwork(id, next.request, [this, id] { return stopping_ || id <= cancelledBelow_; });
    deliver(std::move(reply));
  }
}

void Fetcher::deliver(FetchReply reply) {
  std::lock_guard<std::mutex> hold(lock_);
  // Tested under lock_, so a reply finishing during cancelAll is either cleared by it or dropped
  // here.
  if (stopping_ || reply.id <= cancelledBelow_) return;
  replies_.push_back(std::move(reply));
  PostMessageA(window_, wakeMessage_, 0, 0);
}

void Fetcher::cancelAll() {
  std::lock_guard<std::mutex> hold(lock_);
  // Numbers up to and including this one are cancelled: after five starts, 1 to 5 are void and the
  // next request, 6, is unaffected.
  cancelledBelow_ = nextId_;
  replies_.clear();
  held_.clear();
  queue_.clear();
}

void Fetcher::joinFinished() {
  std::vector<std::unique_ptr<Worker>> finished;
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto split = std::stable_partition(workers_.begin(), workers_.end(),
                                       [](const std::unique_ptr<Worker>& w) { return !w->done; });
    std::move(split, workers_.end(), std::back_inserter(finished));
    workers_.erase(split, workers_.end());
  }
  for (auto& worker : finished) worker->thread.join();
}

// Takes everything gathered so far. Two replies may post two messages, so the second call can find
// nothing and returns an empty list.
std::vector<FetchReply> Fetcher::takeReplies() {
  joinFinished();
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<FetchReply> out;
  out.swap(replies_);
  return out;
}

bool Fetcher::busy() {
  std::lock_guard<std::mutex> hold(lock_);
  // running_ covers a request that has left the queue but is not yet delivered; a worker delivers
  // before it lowers the count, so there is no gap.
  return !replies_.empty() || !held_.empty() || !queue_.empty() || running_ > 0;
}

// Looks each held request up again, so it gets the entry as it stands now, not as it was at start.
// One message is enough for all replies released here.
void Fetcher::wake() {
  std::lock_guard<std::mutex> hold(lock_);
  bool any = false;
  for (auto it = held_.begin(); it != held_.end();) {
    FetchReply reply;
    reply.id = it->id;
    reply.kind = it->request.kind;
    reply.requestedUrl = it->request.url;
    bool due = false;
    const bool scripted = scriptedReply(it->request.url, reply, due);
    if (scripted && !due) {
      ++it;
      continue;
    }
    if (!scripted) {
      reply.error = "the scripted address " + it->request.url + " was taken out of the table";
    }
    replies_.push_back(std::move(reply));
    it = held_.erase(it);
    any = true;
  }
  if (any) PostMessageA(window_, wakeMessage_, 0, 0);
}

}  // namespace webbrowser

using namespace webbrowser;

extern "C" {

void WebScriptPage(const char* url, const char* contentType, const void* body, size_t size) {
  scriptPage(url, contentType, body, size, false);
}

void WebScriptLate(const char* url, const char* contentType, const void* body, size_t size) {
  scriptPage(url, contentType, body, size, true);
}

void WebScriptError(const char* url, long status) {
  if (!url) return;
  ScriptEntry entry;
  entry.status = status;
  Script& s = script();
  std::lock_guard<std::mutex> hold(s.lock);
  s.entries[url] = std::move(entry);
}

void WebScriptComplete(const char* url) {
  std::vector<Fetcher*> fetchers;
  {
    Script& s = script();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.entries.find(url ? url : "");
    if (it == s.entries.end()) return;
    it->second.completed = true;
    fetchers.assign(s.fetchers.begin(), s.fetchers.end());
  }
  // Called after the table's lock is released: wake takes lock_ and then the table's lock, so
  // holding the latter here would deadlock.
  for (Fetcher* fetcher : fetchers) fetcher->wake();
}

void WebScriptClear() {
  Script& s = script();
  std::lock_guard<std::mutex> hold(s.lock);
  // Wakes no Fetcher; a request already held gets its error reply at the next wake.
  s.entries.clear();
}

}  // extern "C"
