// Tests script the web control instead of the network: each address put in the table is
// answered from it (a page, an error, or a page that completes only when the test says so),
// every other address goes to the network. The table belongs to the process.
#pragma once

#include <cstddef>

extern "C" {
// The address answers 200 with this body and content type.
void WebScriptPage(const char* url, const char* contentType, const void* body, size_t size);
// The address fails: an HTTP status of 400 or more, or 0 for "no answer" (cannot connect).
void WebScriptError(const char* url, long status);
// The address answers like WebScriptPage, but only once WebScriptComplete is called for it.
void WebScriptLate(const char* url, const char* contentType, const void* body, size_t size);
void WebScriptComplete(const char* url);
// Every address goes to the network again.
void WebScriptClear();
}
