/*
 * Windows versions of the input queries. They sort a path into missing, unreadable, folder or
 * other, test whether a folder can be listed, and read a file's volume-and-index identity and
 * last-write time in Unix seconds. They also stream a file's bytes to a callback in 1 MiB pieces.
 * Each path goes through widePath into a wide system call, and on failure windowsReason turns the
 * system error into the short text written to reason.
 */
#include <algorithm>

#include "fleet/input/inputs.h"  // pathFromUtf8
#include "fleet/input/inputs_platform.h"
#include "text/path.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The system's wide calls take every path widePath gives, "\\?\" ones included; the C
// runtime's own calls do not all take those, so they are not used here.
namespace vud::fleet {
namespace {

// Known codes become fixed phrases, and both not-found codes share one. Any other code keeps its
// number, so an unlisted 123 gives "Windows error 123".
std::string windowsReason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "no such file or folder";
        case ERROR_ACCESS_DENIED: return "access denied";
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return "network path not found";
        case ERROR_LOGON_FAILURE: return "logon failure";
        case ERROR_SHARING_VIOLATION: return "in use by another program";
        default: return "Windows error " + std::to_string(error);
    }
}

// 1 << 20 is 1,048,576 bytes asked for by each ReadFile.
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

}  // namespace

std::filesystem::path pathFromUtf8(const std::string& text) { return std::filesystem::path(widePath(text)); }

InputKind inputKind(const std::string& path, std::string& reason) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        reason = windowsReason(error);
        // Only the two not-found errors count as Missing. Access denied, network and other
        // failures are Unreadable, and reason is set in both cases.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? InputKind::Missing
                                                                              : InputKind::Unreadable;
    }
    // Every entry without the directory attribute is Other.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? InputKind::Folder : InputKind::Other;
}

bool enterable(const std::string& path, std::string& reason) {
    std::wstring pattern = widePath(path);
    // A separator is added only when absent, so both "C:\data" and "C:\data\" search "C:\data\*".
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW found;
    // Success only shows that the folder can be listed. The first entry found is ignored and the
    // handle is closed at once.
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        reason = windowsReason(GetLastError());
        return false;
    }
    FindClose(search);
    return true;
}

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    // Opened for its attributes only, a folder too (backup semantics), shared with anyone.
    const HANDLE file = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) return std::nullopt;
    // The index halves are joined high then low, so high 1 and low 2 give 0x100000002. With the
    // volume serial, this lets two spellings of one path compare equal.
    return FileIdentity{information.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

std::optional<std::int64_t> modifiedAt(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    // Ticks of 100 ns since 1601-01-01 UTC, never negative: whole seconds rounded down,
    // as POSIX gives them.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    // Division comes before subtraction. For example, 116,444,736,000,000,000 ticks gives
    // 11,644,473,600 seconds, which is 0, the Unix epoch.
    return static_cast<std::int64_t>(ticks / 10'000'000) - kSecondsFrom1601To1970;
}

bool readFileInPieces(const std::string& path, const PieceTaker& take, std::string& reason) {
    // Shared for reading, writing and deleting: a report being written still reads.
    const HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = windowsReason(GetLastError());
        return false;
    }
    // One buffer is reused for every read. The view handed to take points into it and is
    // overwritten by the next read.
    std::string piece(kReadChunk, '\0');
    DWORD failure = ERROR_SUCCESS;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file, piece.data(), static_cast<DWORD>(piece.size()), &count, nullptr)) {
            failure = GetLastError();
            break;
        }
        // A zero count means end of file, and take returning false stops early. Both leave failure
        // at ERROR_SUCCESS, so they return true.
        if (count == 0 || !take(std::string_view(piece.data(), count))) break;
    }
    CloseHandle(file);
    // reason is written only when ReadFile itself fails.
    if (failure != ERROR_SUCCESS) reason = windowsReason(failure);
    return failure == ERROR_SUCCESS;
}

}  // namespace vud::fleet
