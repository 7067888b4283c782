#include "platform/File.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/Error.h"
#include "platform/NativePath.h"

namespace velmora {

namespace {

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}
std::intptr_t Value(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}

// ReadFile and WriteFile take a 32-bit count.
constexpr std::size_t kMaxChunk = 1u << 30;

[[noreturn]] void CloseAndThrow(HANDLE handle, DWORD error) {
    ::CloseHandle(handle);
    throw IoError(error);
}

// Writers deny other writers but let readers in. Windows refuses a read-only file
// or a folder with "File access denied"; Wine run by root opens a read-only file
// all the same, so the attribute is checked on the open handle too.
HANDLE OpenWritable(const std::string& native, DWORD disposition, DWORD attributes) {
    const HANDLE handle = ::CreateFileA(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                                        attributes, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastIoError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) CloseAndThrow(handle, ::GetLastError());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        CloseAndThrow(handle, ERROR_ACCESS_DENIED);
    }
    return handle;
}

}  // namespace

void File::CloseQuietly() noexcept {
    if (handle_ != -1) {
        ::CloseHandle(Handle(handle_));
        handle_ = -1;
    }
}

File File::OpenForReading(const std::string& path) {
    const HANDLE handle =
        ::CreateFileA(ToNativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastIoError();
    return File(Value(handle));
}

File File::OpenForReading(const std::string& path, std::int64_t& size) {
    File file = OpenForReading(path);
    size = file.Size();
    return file;
}

File File::OpenRegularForReading(const std::string& path) {
    // With FILE_FLAG_OPEN_REPARSE_POINT a link is opened itself, and then refused.
    const HANDLE handle =
        ::CreateFileA(ToNativePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastIoError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseAndThrow(handle, ERROR_ACCESS_DENIED);
    }
    return File(Value(handle));
}

File File::CreateNew(const std::string& path) {
    // CREATE_NEW fails for every existing name, a link included, and never opens
    // what is there.
    return File(Value(OpenWritable(ToNativePathForCreate(path), CREATE_NEW, FILE_ATTRIBUTE_NORMAL)));
}

File File::CreateForWriting(const std::string& path) {
    const HANDLE handle = OpenWritable(ToNativePathForCreate(path), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    // Emptied only once the sharing check let us in, so a file held by another
    // writer keeps its content.
    if (!::SetEndOfFile(handle)) CloseAndThrow(handle, ::GetLastError());
    return File(Value(handle));
}

bool File::IsOpen() const noexcept {
    return handle_ != -1;
}

bool File::IsRegular() const {
    BY_HANDLE_FILE_INFORMATION information{};
    return ::GetFileType(Handle(handle_)) == FILE_TYPE_DISK &&
           ::GetFileInformationByHandle(Handle(handle_), &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::int64_t File::Size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Handle(handle_), &size)) ThrowLastIoError();
    return size.QuadPart;
}

void File::Seek(std::int64_t offset) {
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    if (!::SetFilePointerEx(Handle(handle_), distance, nullptr, FILE_BEGIN)) ThrowLastIoError();
}

std::size_t File::Read(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const auto wanted = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        DWORD got = 0;
        if (!::ReadFile(Handle(handle_), bytes + done, wanted, &got, nullptr)) ThrowLastIoError();
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Windows' scattered read (ReadFileScatter) wants unbuffered handles and whole
// pages; the parts are read one after the other instead.
std::size_t File::ReadAt(std::int64_t offset, std::span<const std::span<unsigned char>> parts) {
    Seek(offset);
    std::size_t done = 0;
    for (const std::span<unsigned char> part : parts) {
        const std::size_t got = Read(part.data(), part.size());
        done += got;
        if (got < part.size()) break;
    }
    return done;
}

std::size_t File::Write(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const auto wanted = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        DWORD put = 0;
        if (!::WriteFile(Handle(handle_), bytes + done, wanted, &put, nullptr)) {
            const DWORD error = ::GetLastError();
            // The device took no more: the caller sees the short count.
            if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;
            throw IoError(error);
        }
        if (put == 0) break;
        done += put;
    }
    return done;
}

void File::Flush() {
    if (!::FlushFileBuffers(Handle(handle_))) ThrowLastIoError();
}

void File::Close() {
    if (handle_ == -1) return;
    const HANDLE handle = Handle(handle_);
    handle_ = -1;
    if (!::CloseHandle(handle)) ThrowLastIoError();
}

ReplacingFileWriter::ReplacingFileWriter(const std::string& target) {
    target_ = ToNativePathForCreate(target);
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    const DWORD existing = ::GetFileAttributesA(target_.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        // Hold the old file the way a writer would: refused when it is read-only,
        // a folder, or open for writing elsewhere; kept until the new one replaces it.
        file_ = File(Value(OpenWritable(target_, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)));
        // The new file keeps what the user may have set on the old one.
        attributes = existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
    }
    const auto slash = target_.find_last_of("\\/:");
    const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    // A short name, so that a target near the path length limit still has room
    // for its temporary file beside it.
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0;; ++attempt) {
        char name[16];
        std::snprintf(name, sizeof name, "~vlm%06x.tmp", static_cast<unsigned>(random() & 0xFFFFFFu));
        temporary_ = folder + name;
        const HANDLE handle = ::CreateFileA(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_NEW, attributes, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            temporaryFile_ = File(Value(handle));
            return;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt > 100) {
            temporary_.clear();
            throw IoError(error);
        }
    }
}

ReplacingFileWriter::~ReplacingFileWriter() {
    if (!committed_ && !temporary_.empty()) {
        temporaryFile_ = File();
        ::DeleteFileA(temporary_.c_str());
    }
}

void ReplacingFileWriter::Commit() {
    temporaryFile_.Flush();
    temporaryFile_.Close();
    // A file that is open cannot be replaced on Windows, so the hold ends here.
    file_.Close();
    if (!::MoveFileExA(temporary_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        // Another program (a viewer, the game) holds the file without letting it be
        // replaced: only the user can end that, so say which file it is.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) {
            throw Error("Cannot replace " + target_ + ", another program has it open");
        }
        throw IoError(error);
    }
    committed_ = true;
}

}  // namespace velmora
