#include "fault/FaultInjection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace velmora::test {
namespace {

long armedAt = 0;  // 0: disarmed
long seen = 0;
int failWith = 0;
const char* firedOperation = nullptr;

}  // namespace

void FailNth(long n, int error) {
    armedAt = n;
    seen = 0;
    failWith = error;
    firedOperation = nullptr;
}

void Disarm() {
    armedAt = 0;
}
bool Fired() {
    return firedOperation != nullptr;
}
const char* FiredOperation() {
    return firedOperation != nullptr ? firedOperation : "";
}

// Counts the call; true (with errno set) when it is the one to fail.
bool FailThisCall(const char* operation) {
    if (armedAt == 0 || firedOperation != nullptr || ++seen != armedAt) return false;
    firedOperation = operation;
    errno = failWith;
    return true;
}

}  // namespace velmora::test

using velmora::test::FailThisCall;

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
ssize_t __real_copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t count,
                               unsigned flags);

int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned));
        va_end(arguments);
    }
    return FailThisCall("open") ? -1 : __real_open(path, flags, mode);
}

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
    return FailThisCall("read") ? -1 : __real_read(fd, buffer, count);
}

ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
    return FailThisCall("write") ? -1 : __real_write(fd, buffer, count);
}

int __wrap_fsync(int fd) {
    return FailThisCall("fsync") ? -1 : __real_fsync(fd);
}

int __wrap_close(int fd) {
    if (!FailThisCall("close")) return __real_close(fd);
    const int error = errno;
    __real_close(fd);
    errno = error;
    return -1;
}

int __wrap_rename(const char* from, const char* to) {
    return FailThisCall("rename") ? -1 : __real_rename(from, to);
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

ssize_t __wrap_copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t count,
                               unsigned flags) {
    return FailThisCall("copy_file_range")
               ? -1
               : __real_copy_file_range(in, inOffset, out, outOffset, count, flags);
}

}  // extern "C"
