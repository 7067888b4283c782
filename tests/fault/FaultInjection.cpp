/*
 * Sits between the code under test and the system's file calls: each wrapper asks a shared counter
 * whether this call is the one to fail, and either returns -1 with the chosen errno or passes the
 * call on. A test arms the counter, runs the operation, disarms and then asks what fired.
 * Alongside the counter, a set of descriptors written through lets a failed fsync or close be told
 * apart from one that had no data at stake. A separate countdown runs a test's action ahead of a
 * chosen read. All of this is plain global state without locking.
 */
#include "fault/FaultInjection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <set>
#include <utility>

namespace velmora::test {
namespace {

long armedAt = 0;  // 0: disarmed
long seen = 0;
int failWith = 0;
const char* firedOperation = nullptr;
bool firedAfterWrite = false;
const char* failingLater = nullptr;
long laterFailures = 0;

long readsUntilAction = 0;  // 0: no action waiting
std::function<void()> readAction;

// Descriptors written through since they were opened.
std::set<int>& Written() {
    static std::set<int> fds;
    return fds;
}

}  // namespace

// Clears the previous run's results and any later failure, so AlsoFailLater has to come after this
// call.
void FailNth(long n, int error) {
    armedAt = n;
    seen = 0;
    failWith = error;
    firedOperation = nullptr;
    firedAfterWrite = false;
    failingLater = nullptr;
    laterFailures = 0;
}

void AlsoFailLater(const char* operation) {
    failingLater = operation;
}
long LaterFailures() {
    return laterFailures;
}

// What fired and the count of later failures stay readable until the next FailNth.
void Disarm() {
    armedAt = 0;
    failingLater = nullptr;
}
bool Fired() {
    return firedOperation != nullptr;
}
const char* FiredOperation() {
    return firedOperation != nullptr ? firedOperation : "";
}
bool FiredAfterWrite() {
    return firedAfterWrite;
}

void BeforeRead(long n, std::function<void()> action) {
    readsUntilAction = n;
    readAction = std::move(action);
}

void ReadComing() {
    if (readsUntilAction == 0 || --readsUntilAction > 0) return;
    // Moved out and cleared first: the count is already 0, so reads made by the action itself
    // return early above instead of running it again.
    const std::function<void()> action = std::move(readAction);
    readAction = nullptr;
    action();
}

// Counts the call; true (with errno set) when it is the one to fail. afterWrite:
// the call is one that makes written bytes last.
bool FailThisCall(const char* operation, bool afterWrite = false) {
    if (armedAt == 0) return false;
    // Once the failure has fired, counting stops and only the operation named to AlsoFailLater
    // goes on failing.
    if (firedOperation != nullptr) {
        if (failingLater == nullptr || std::strcmp(operation, failingLater) != 0) return false;
        ++laterFailures;
        errno = failWith;
        return true;
    }
    // With FailNth(3), an open and a write pass and the next wrapped call fails, whichever it is.
    if (++seen != armedAt) return false;
    firedOperation = operation;
    firedAfterWrite = afterWrite;
    errno = failWith;
    return true;
}

void Opened(int fd) {
    // Descriptor numbers are reused, so a new file must not inherit the mark of an earlier one.
    if (fd >= 0) Written().erase(fd);
}
void WroteTo(int fd, ssize_t count) {
    if (count > 0) Written().insert(fd);
}
bool HasWritten(int fd) {
    return Written().count(fd) > 0;
}
// Whether the descriptor being closed was written through.
bool Closing(int fd) {
    return Written().erase(fd) > 0;
}

}  // namespace velmora::test

using velmora::test::Closing;
using velmora::test::FailThisCall;
using velmora::test::HasWritten;
using velmora::test::Opened;
using velmora::test::ReadComing;
using velmora::test::WroteTo;

// The wrapped calls. A failed close still releases the descriptor, as the
// system's does.
extern "C" {

int __real_open(const char* path, int flags, ...);
ssize_t __real_read(int fd, void* buffer, size_t count);
ssize_t __real_write(int fd, const void* buffer, size_t count);
int __real_fsync(int fd);
int __real_close(int fd);
int __real_rename(const char* from, const char* to);
int __real_mkdir(const char* path, mode_t mode);
int __real_unlink(const char* path);
int __real_ftruncate(int fd, off_t length);
int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    // The mode argument exists only with these flags. O_TMPFILE shares a bit with O_DIRECTORY,
    // hence the comparison with the whole mask.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    if (FailThisCall("open")) return -1;
    const int fd = __real_open(path, flags, mode);
    Opened(fd);
    return fd;
}

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
    ReadComing();
    return FailThisCall("read") ? -1 : __real_read(fd, buffer, count);
}

ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    if (FailThisCall("write")) return -1;
    const ssize_t put = __real_write(fd, buffer, count);
    WroteTo(fd, put);
    return put;
}

int __wrap_fsync(int fd) {
    return FailThisCall("fsync", HasWritten(fd)) ? -1 : __real_fsync(fd);
}

int __wrap_close(int fd) {
    // Closing runs before the counter is consulted, so the mark is dropped even when disarmed.
    if (!FailThisCall("close", Closing(fd))) return __real_close(fd);
    // The real close may overwrite errno, so the injected error is kept and put back.
    const int error = errno;
    __real_close(fd);
    errno = error;
    return -1;
}

int __wrap_rename(const char* from, const char* to) {
    // Renaming is how a written file takes its place.
    return FailThisCall("rename", true) ? -1 : __real_rename(from, to);
}

int __wrap_mkdir(const char* path, mode_t mode) {
    return FailThisCall("mkdir") ? -1 : __real_mkdir(path, mode);
}

int __wrap_unlink(const char* path) {
    return FailThisCall("unlink") ? -1 : __real_unlink(path);
}

int __wrap_ftruncate(int fd, off_t length) {
    return FailThisCall("ftruncate") ? -1 : __real_ftruncate(fd, length);
}

}  // extern "C"
