// The file services on Windows. A failure carries Windows' own error number,
// which is the runtime's I/O code there: 2 file not found, 3 path not found,
// 4 too many open files, 5 access denied, 32 sharing violation, and so on.
// Files are read in binary: every byte arrives as it lies on the disk, a CR
// or a 0x1A among them.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/wide_text_win32.h"

namespace {

constexpr int kInvalidName = 3;
constexpr int kCloseFailed = 1;
constexpr int kNotOpen = 103;  // the runtime's "file not open"

// A name with a NUL byte in it would reach the system cut short: some other
// name than the one asked for.
bool SystemCanName(const std::string& fileName) {
  return !fileName.empty() && fileName.find('\0') == std::string::npos;
}

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

[[noreturn]] void RaiseLastError() {
  const DWORD error = GetLastError();
  throw EInOutError(error != 0 ? static_cast<int>(error) : kNotOpen);
}

// How many bytes wait in a pipe; reading no more than that never blocks.
DWORD BytesWaiting(HANDLE pipe) {
  DWORD waiting = 0;
  if (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) == 0) return 0;
  return waiting;
}

}  // namespace

bool FileExists(const std::string& fileName) {
  if (!SystemCanName(fileName)) return false;
  const DWORD attributes = GetFileAttributesW(WideText(fileName).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Opened for reading alone, sharing reading, writing and deleting with other
// programs. Backup semantics let a folder open too, so a folder put in the
// name's place after an existence test is seen as a folder on the opened
// handle itself.
TFileReader::TFileReader(const std::string& fileName) {
  if (!SystemCanName(fileName)) throw EInOutError(fileName.empty() ? 2 : kInvalidName);
  const HANDLE file =
      CreateFileW(WideText(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) RaiseLastError();
  BY_HANDLE_FILE_INFORMATION information{};
  const DWORD type = GetFileType(file);
  if (type == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) == 0) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    throw EInOutError(static_cast<int>(error));
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CloseHandle(file);
    kind_ = TFileKind::Folder;
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  kind_ = type == FILE_TYPE_DISK ? TFileKind::File : TFileKind::Stream;
  if (kind_ == TFileKind::File) {
    size_ = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
  }
}

TFileReader::~TFileReader() {
  if (handle_ != -1) CloseHandle(Handle(handle_));
}

// A pipe gives only what waits in it, whoever holds its other end.
std::size_t TFileReader::Read(void* data, std::size_t count) {
  if (kind_ == TFileKind::Folder) return 0;
  if (handle_ == -1) throw EInOutError(kNotOpen);
  const HANDLE file = Handle(handle_);
  const bool pipe = GetFileType(file) == FILE_TYPE_PIPE;
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    if (pipe) wanted = std::min(wanted, BytesWaiting(file));
    if (wanted == 0) break;
    DWORD got = 0;
    if (ReadFile(file, bytes + done, wanted, &got, nullptr) == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      throw EInOutError(static_cast<int>(error));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void TFileReader::Seek(std::uint64_t offset) {
  if (handle_ == -1) throw EInOutError(kNotOpen);
  if (kind_ != TFileKind::File) throw EInOutError(ERROR_SEEK_ON_DEVICE);
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) throw EInOutError(ERROR_NEGATIVE_SEEK);
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (SetFilePointerEx(Handle(handle_), position, nullptr, FILE_BEGIN) == 0) RaiseLastError();
}

// ReadFile at an offset of its own: on a handle opened for plain reads it
// reads there and leaves the file pointer after what it read.
std::size_t TFileReader::ReadAt(std::uint64_t offset, void* data, std::size_t count) {
  if (handle_ == -1) throw EInOutError(kNotOpen);
  if (kind_ != TFileKind::File) throw EInOutError(ERROR_SEEK_ON_DEVICE);
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const std::uint64_t at = offset + done;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD got = 0;
    if (ReadFile(Handle(handle_), bytes + done, wanted, &got, &place) == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw EInOutError(static_cast<int>(error));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

void TFileReader::Close() {
  if (handle_ == -1) {
    if (kind_ == TFileKind::Folder) return;
    throw EInOutError(kNotOpen);
  }
  const HANDLE file = Handle(handle_);
  handle_ = -1;
  if (CloseHandle(file) == 0) throw EInOutError(kCloseFailed);
}
