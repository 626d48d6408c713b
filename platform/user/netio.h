// The POSIX socket calls behind Winsock, in plain types so that they can be called from the
// unit that sees Winsock's records. Each sets the last error to a Winsock number on failure
// and returns -1 then.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/select.h>

namespace pf::net {

int socketOpen(int af, int type, int protocol);
int socketClose(int fd);
int socketConnect(int fd, const void* addr, int length);
int socketBind(int fd, const void* addr, int length);
int socketListen(int fd, int backlog);
int socketAccept(int fd, void* addr, int* length);
int socketSend(int fd, const void* data, int length, int flags, const void* to = nullptr, int toLength = 0);
int socketReceive(int fd, void* data, int length, int flags, void* from = nullptr, int* fromLength = nullptr);
int socketShutdown(int fd, int how);
int socketIoctl(int fd, long command, unsigned long* argument);
int socketSetOption(int fd, int level, int name, const char* value, int length);
int socketGetOption(int fd, int level, int name, char* value, int* length);
int socketName(int fd, void* addr, int* length, bool peer);
int socketSelect(fd_set* readable, fd_set* writable, fd_set* failed, const timeval* timeout);
bool isNonBlocking(int fd);
// IPv4 addresses in network order; false (last error set) when the name is unknown.
bool resolveHost(const char* name, std::vector<uint32_t>& addresses, std::string& canonicalName);
int localHostName(char* name, int length);

}  // namespace pf::net
