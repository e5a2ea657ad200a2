// The file services on POSIX systems (Linux, and the browser build's file
// system, which follows the same calls).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/errors.h"
#include "platform/files.h"

namespace {

// The runtime's I/O code for a failed system call. Access problems are code
// 5 and a vanished file code 2, as the game's messages expect; a device
// fault gets the read-fault code so it is not mistaken for "access denied".
int InOutCode(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS: return 5;
    case EIO: return 30;
    default: return error;
  }
}

constexpr int kInvalidName = 3;
constexpr int kCloseFailed = 1;
constexpr int kNotOpen = 103;  // the runtime's "file not open"

// A name with a NUL byte in it would reach the system cut short: some other
// name than the one asked for.
bool SystemCanName(const std::string& fileName) {
  return !fileName.empty() && fileName.find('\0') == std::string::npos;
}

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

bool FileExists(const std::string& fileName) {
  struct stat info {};
  return SystemCanName(fileName) && stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Non-blocking, so a pipe named like a game file cannot hang the game; no
// controlling terminal, so a terminal device named like one cannot take the
// game over. The kind is read from the open file itself, so a folder put in
// the name's place after an existence test is still seen as a folder.
TFileReader::TFileReader(const std::string& fileName) {
  if (!SystemCanName(fileName)) throw EInOutError(fileName.empty() ? 2 : kInvalidName);
  const int fd = open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == EISDIR) {
    kind_ = TFileKind::Folder;
    return;
  }
  if (fd < 0) throw EInOutError(InOutCode(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    throw EInOutError(InOutCode(error));
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    kind_ = TFileKind::Folder;
    return;
  }
  handle_ = fd;
  kind_ = S_ISREG(info.st_mode) ? TFileKind::File : TFileKind::Stream;
  if (kind_ == TFileKind::File) size_ = static_cast<std::uint64_t>(info.st_size);
}

TFileReader::~TFileReader() {
  if (handle_ >= 0) ::close(Descriptor(handle_));
}

// A pipe with nothing waiting says so with EAGAIN: that is where its content
// ends for the game, whoever holds its other end.
std::size_t TFileReader::Read(void* data, std::size_t count) {
  if (kind_ == TFileKind::Folder) return 0;
  if (handle_ < 0) throw EInOutError(kNotOpen);
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(Descriptor(handle_), bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got < 0) throw EInOutError(InOutCode(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void TFileReader::Seek(std::uint64_t offset) {
  if (handle_ < 0) throw EInOutError(kNotOpen);
  if (kind_ != TFileKind::File) throw EInOutError(InOutCode(ESPIPE));
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) throw EInOutError(InOutCode(EINVAL));
  if (lseek(Descriptor(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) throw EInOutError(InOutCode(errno));
}

std::size_t TFileReader::ReadAt(std::uint64_t offset, void* data, std::size_t count) {
  if (handle_ < 0) throw EInOutError(kNotOpen);
  if (kind_ != TFileKind::File) throw EInOutError(InOutCode(ESPIPE));
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t done = 0;
  while (done < count) {
    const std::uint64_t at = offset + done;
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) break;
    const ssize_t got = ::pread(Descriptor(handle_), bytes + done, count - done, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EInOutError(InOutCode(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void TFileReader::Close() {
  if (handle_ < 0) {
    if (kind_ == TFileKind::Folder) return;
    throw EInOutError(kNotOpen);
  }
  const int fd = Descriptor(handle_);
  handle_ = -1;
  if (::close(fd) != 0) throw EInOutError(kCloseFailed);
}
