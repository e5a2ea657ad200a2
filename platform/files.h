// The game's file services: the runtime's existence test and a read-only
// reader for the stage files and the background picture. The game finds
// both by relative name in the current directory. Every failure is an
// EInOutError with the runtime's I/O code:
//   2 no such file, 3 a name the system refuses, 4 too many open files,
//   5 access denied, 30 a read fault of the device, 1 a failed close,
//   any other failure the system's own code.
// Each system has its own implementation (files_posix.cpp, files_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// True only when the name names an existing file that is not a folder; false
// for the empty name. LoadStage asks it before every read.
bool FileExists(const std::string& fileName);

// What an opened name turned out to be.
enum class TFileKind {
  File,    // a file with a size; it may be read and sought
  Stream,  // something without a size (a pipe, a device): read what there is
  Folder,  // not a file at all; nothing is read from it
};

// One file opened for reading only, in binary, for the span of one load.
// Opening never blocks and never creates anything, and a file opened here
// may be read, written or replaced by other programs meanwhile. The file is
// closed by Close, or quietly when the reader goes out of scope.
class TFileReader {
 public:
  // Raises EInOutError when the name cannot be opened. A name that turns out
  // to be a folder opens as a reader of kind Folder, which reads nothing, so
  // a caller can treat it as missing without a message.
  explicit TFileReader(const std::string& fileName);
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  TFileKind Kind() const { return kind_; }
  // The size in bytes when opened, for a reader of kind File.
  std::optional<std::uint64_t> Size() const { return size_; }

  // Reads the next `count` bytes into `data`, or as many as there are;
  // returns how many it read. It stops at the end of a file, and at the
  // point where a pipe has nothing more waiting, so it never blocks.
  // Raises EInOutError when the system fails to read.
  std::size_t Read(void* data, std::size_t count);

  // Moves the read position to `offset` bytes from the start. For readers of
  // kind File; raises EInOutError for the others or when the system fails.
  void Seek(std::uint64_t offset);

  // Reads up to `count` bytes from `offset` bytes from the start in one
  // call, as many as the file holds there; returns how many. The read
  // position afterwards is not defined. For readers of kind File (the
  // game's face is read so, piece by piece, for as long as the game runs);
  // raises EInOutError for the others or when the system fails.
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t count);

  // Releases the file; raises EInOutError with code 1 when that fails.
  // Reading after Close raises EInOutError.
  void Close();

 private:
  // The system's handle: a file descriptor, or a Windows HANDLE; -1 when none
  // is held.
  std::intptr_t handle_ = -1;
  TFileKind kind_ = TFileKind::File;
  std::optional<std::uint64_t> size_;
};
