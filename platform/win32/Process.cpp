/*
 * Runs a helper process and exchanges bytes with it over its standard input and output, for both
 * sides of the conversation. Start creates the pipes, the suspended process and its job, then lets
 * it run; Send and Receive move exact byte counts through Transfer before a deadline. Once a
 * transfer has found the pipe closed, IsRunning cleans the helper up. Finish gives it time to
 * leave by itself, Kill does not, and both leave the object ready for another Start. The helper
 * uses ReadFromParent and WriteToParent, which block without a deadline.
 */
#include "platform/Process.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace velmora {

namespace {

// Failed calls report either null or INVALID_HANDLE_VALUE, so both are skipped. Setting the
// variable to null makes a second close harmless, which lets the error paths overlap.
void CloseQuietly(HANDLE& handle) noexcept {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    handle = nullptr;
}

DWORD MillisecondsUntil(ChildProcess::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ChildProcess::Clock::now()).count();
    // A deadline already passed gives 0, which still lets the wait notice something that is
    // complete.
    if (left <= 0) return 0;
    // The cast to milliseconds drops the fraction, so one is added: 2.7 ms left counts as 2 and
    // waits 3, never ending before the deadline. The cap keeps a long wait from reaching INFINITE,
    // which is 0xFFFFFFFF.
    return static_cast<DWORD>(std::min<long long>(left + 1, 0x7fffffff));
}

// Anonymous pipes cannot wait with a time limit, so each direction is a named
// pipe of its own, our end overlapped, the helper's end plain and inheritable.
bool MakePipe(bool weRead, HANDLE& ours, HANDLE& theirs) {
    // The process id separates running programs, the serial number separates pipes within this
    // one.
    static std::atomic<unsigned> serial{0};
    const std::string name = "\\\\.\\pipe\\velmora-" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(serial++) + "-" + std::to_string(::GetTickCount64());
    // One instance only, and FILE_FLAG_FIRST_PIPE_INSTANCE makes the call fail when the name
    // already exists instead of joining another's pipe.
    ours = ::CreateNamedPipeA(name.c_str(),
                              (weRead ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_OVERLAPPED |
                                  FILE_FLAG_FIRST_PIPE_INSTANCE,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                              1 << 20, 1 << 20, 0, nullptr);
    if (ours == INVALID_HANDLE_VALUE) {
        ours = nullptr;
        return false;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Opening the other end here takes the single instance and connects the pipe at once, so no
    // separate wait for a client is needed. Without FILE_FLAG_OVERLAPPED the helper can use
    // ordinary blocking reads and writes.
    theirs = ::CreateFileA(name.c_str(), weRead ? GENERIC_WRITE : GENERIC_READ, 0, &inheritable,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (theirs == INVALID_HANDLE_VALUE) {
        theirs = nullptr;
        CloseQuietly(ours);
        return false;
    }
    return true;
}

// One command line as the helper's C runtime splits it again.
std::string Quoted(const std::string& argument) {
    // An empty argument must be quoted, or it would disappear from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only in front of a quote. One backslash followed by a quote
        // becomes three backslashes and the quote, which is read back as one backslash and a
        // literal quote; before other characters the count stays as it is.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled; a single one
    // would escape that quote and run into the next argument.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

}  // namespace

// A null handle means that part does not exist, so a helper that was only half started can be
// cleaned up the same way as a running one.
struct ChildProcess::State {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    HANDLE input = nullptr;   // our end of the helper's standard input
    HANDLE output = nullptr;  // our end of the helper's standard output
    HANDLE event = nullptr;   // completion of one overlapped transfer
    bool hungUp = false;      // the helper closed its end: it is ending or of no more use
};

namespace {

// Moves count bytes through an overlapped pipe, waiting at most until the deadline.
bool Transfer(HANDLE event, bool& hungUp, HANDLE pipe, bool write, unsigned char* bytes, std::size_t count,
              ChildProcess::Clock::time_point deadline) {
    // The deadline covers the whole count, not each chunk. On failure part of the bytes may have
    // moved and the caller is not told how many, so the stream can't be picked up where it
    // stopped.
    while (count > 0) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        ::ResetEvent(event);
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 20));
        const BOOL started = write ? ::WriteFile(pipe, bytes, chunk, nullptr, &overlapped)
                                   : ::ReadFile(pipe, bytes, chunk, nullptr, &overlapped);
        // ERROR_IO_PENDING is the normal answer of a transfer still under way. One that finishes
        // at once also sets the event, so both take the same path below.
        if (!started && ::GetLastError() != ERROR_IO_PENDING) {
            const DWORD error = ::GetLastError();
            hungUp = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA;
            return false;
        }
        DWORD done = 0;
        // After a timeout the system may still use the buffer and the OVERLAPPED on this stack.
        // The transfer is therefore cancelled and waited for before returning.
        if (::WaitForSingleObject(event, MillisecondsUntil(deadline)) != WAIT_OBJECT_0) {
            ::CancelIoEx(pipe, &overlapped);
            ::GetOverlappedResult(pipe, &overlapped, &done, TRUE);
            return false;
        }
        // At least one byte was asked for, so a transfer of none counts as a hang-up.
        if (!::GetOverlappedResult(pipe, &overlapped, &done, FALSE) || done == 0) {
            const DWORD error = ::GetLastError();
            hungUp = done == 0 || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA;
            return false;
        }
        bytes += done;
        count -= done;
    }
    return true;
}

}  // namespace

ChildProcess::ChildProcess() : state_(std::make_unique<State>()) {}

ChildProcess::~ChildProcess() {
    // Ends the helper at once; a caller that wants an orderly end calls Finish first.
    Kill();
}

bool ChildProcess::CanLimitMemory() noexcept {
    // Wine accepts a job's memory limit but does not enforce it.
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    // Wine's ntdll exports this function and that of Windows does not, so finding it means the
    // limit can't be relied on.
    return ntdll == nullptr || ::GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

// Replaces any helper still running. On true the helper has been resumed inside its job; on false
// everything made on the way has been closed or ended. A memory limit of 0 means no limit.
bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         std::uint64_t memoryLimitBytes) {
    Kill();
    std::string commandLine = Quoted(program);
    for (const auto& argument : arguments) commandLine += " " + Quoted(argument);

    HANDLE theirInput = nullptr;
    HANDLE theirOutput = nullptr;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The helper's error output goes nowhere: a window program has none to share.
    HANDLE theirError = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (theirError == INVALID_HANDLE_VALUE) theirError = nullptr;
    // Works from any point below, since handles not yet made are null and Kill skips them.
    const auto fail = [&] {
        CloseQuietly(theirInput);
        CloseQuietly(theirOutput);
        CloseQuietly(theirError);
        Kill();
        return false;
    };
    // Manual reset, because Transfer clears the event itself before each operation.
    state_->event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (theirError == nullptr || state_->event == nullptr || !MakePipe(false, state_->input, theirInput) ||
        !MakePipe(true, state_->output, theirOutput)) {
        return fail();
    }

    // Only these three handles reach the helper, whatever else is inheritable.
    HANDLE inherited[] = {theirInput, theirOutput, theirError};
    // The first call is expected to fail and only reports how many bytes the list needs.
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::string listMemory(listSize, '\0');
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &listSize)) return fail();
    // The list keeps a pointer to the array, so inherited must live until the process is created.
    // The result is kept rather than returned on, so that the list is deleted on either outcome.
    const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                    sizeof inherited, nullptr, nullptr) != FALSE;
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = theirInput;
    startup.StartupInfo.hStdOutput = theirOutput;
    startup.StartupInfo.hStdError = theirError;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION created{};
    // Suspended until it is in its job, so it never runs without its limits.
    const bool started =
        listed && ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                   nullptr, nullptr, &startup.StartupInfo, &created) != FALSE;
    ::DeleteProcThreadAttributeList(list);
    if (!started) return fail();
    // Stored before the job exists, so that a failure below makes Kill end the suspended process
    // instead of leaving it behind.
    state_->process = created.hProcess;

    // The job ends the helper when we let go of it, even when we crash, and caps
    // the memory it may commit.
    state_->job = ::CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (memoryLimitBytes != 0) {
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        limits.ProcessMemoryLimit = static_cast<SIZE_T>(memoryLimitBytes);
    }
    const bool contained =
        state_->job != nullptr &&
        ::SetInformationJobObject(state_->job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
        ::AssignProcessToJobObject(state_->job, created.hProcess);
    // ResumeThread returns the previous suspend count, and -1 only when it fails.
    const bool resumed = contained && ::ResumeThread(created.hThread) != static_cast<DWORD>(-1);
    ::CloseHandle(created.hThread);
    if (!resumed) return fail();
    // Our copies of the helper's ends must go: while we held the writing end of its output, its
    // exit would not break the pipe and Receive would wait until the deadline.
    CloseQuietly(theirInput);
    CloseQuietly(theirOutput);
    CloseQuietly(theirError);
    return true;
}

// Not a mere query: a helper that has exited or hung up is killed and its handles closed, after
// which Send and Receive return false.
bool ChildProcess::IsRunning() {
    if (state_->process == nullptr) return false;
    if (!state_->hungUp && ::WaitForSingleObject(state_->process, 0) == WAIT_TIMEOUT) return true;
    Kill();
    return false;
}

bool ChildProcess::Send(const void* data, std::size_t count, Clock::time_point deadline) {
    if (state_->input == nullptr) return false;
    // Transfer serves both directions with one pointer type; when writing it only reads from these
    // bytes.
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    return Transfer(state_->event, state_->hungUp, state_->input, true, bytes, count, deadline);
}

bool ChildProcess::Receive(void* data, std::size_t count, Clock::time_point deadline) {
    if (state_->output == nullptr) return false;
    return Transfer(state_->event, state_->hungUp, state_->output, false, static_cast<unsigned char*>(data),
                    count, deadline);
}

void ChildProcess::Kill() noexcept {
    if (!state_) return;
    // Termination is only requested by the call, so the wait, at most five seconds, gives the
    // process time to be gone before its handles are closed.
    if (state_->process != nullptr) {
        ::TerminateProcess(state_->process, 1);
        ::WaitForSingleObject(state_->process, 5000);
    }
    CloseQuietly(state_->process);
    CloseQuietly(state_->job);
    CloseQuietly(state_->input);
    CloseQuietly(state_->output);
    CloseQuietly(state_->event);
    state_->hungUp = false;
}

void ChildProcess::Finish(Clock::time_point deadline) noexcept {
    if (!state_ || state_->process == nullptr) return;
    // Closing our end gives the helper end of input, its signal to leave. Kill then ends it if it
    // is still there at the deadline, and releases the rest.
    CloseQuietly(state_->input);
    ::WaitForSingleObject(state_->process, MillisecondsUntil(deadline));
    Kill();
}

std::string ProgramBesideThisOne(const std::string& baseName) {
    char self[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer length, so it is dropped
    // for the bare file name.
    if (length == 0 || length >= MAX_PATH) return baseName + ".exe";
    std::string path(self, length);
    // "C:\tools\app.exe" with the base name "helper" gives "C:\tools\helper.exe". Without a
    // separator npos + 1 wraps to 0 and only the file name remains.
    return path.substr(0, path.find_last_of("\\/") + 1) + baseName + ".exe";
}

namespace {

bool StandardTransfer(DWORD which, bool write, unsigned char* bytes, std::size_t count) {
    const HANDLE handle = ::GetStdHandle(which);
    while (count > 0) {
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 20));
        DWORD done = 0;
        const BOOL ok = write ? ::WriteFile(handle, bytes, chunk, &done, nullptr)
                              : ::ReadFile(handle, bytes, chunk, &done, nullptr);
        // Zero bytes read means the parent has closed its end; a count only partly moved is a
        // failure as well.
        if (!ok || done == 0) return false;
        bytes += done;
        count -= done;
    }
    return true;
}

}  // namespace

bool ReadFromParent(void* data, std::size_t count) {
    return StandardTransfer(STD_INPUT_HANDLE, false, static_cast<unsigned char*>(data), count);
}

bool WriteToParent(const void* data, std::size_t count) {
    return StandardTransfer(STD_OUTPUT_HANDLE, true, static_cast<unsigned char*>(const_cast<void*>(data)),
                            count);
}

}  // namespace velmora
