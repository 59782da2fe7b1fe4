// The DOS file services, served by the host file system. Every call returns a
// DOS error number (0 = success): 2 file not found, 3 path not found, 4 too
// many open files, 5 access denied, 6 invalid handle, 8 not enough memory,
// 18 no more files, 39 disk full; the run-time file layer's 100 (read) and
// 101 (write) come from short reads and writes (see ReadExact/WriteExact).
//
// Names are code page 437 texts in DOS form: "\" and "/" both separate
// directories, a drive prefix "C:" refers to the current file system, and a
// name that does not exist exactly is looked up case-insensitively, component
// by component ("QXMODELL.msk" opens "QXMODELL.MSK"); new files get the name
// as given (an existing file found ignoring case is the one Create empties).
// "LPT1" to "LPT4" and "PRN" (any case, optional colon, no directory) open the
// printer ports (printer.h): writes go to the port's job, reads give nothing,
// closing the last handle on the port ends the job.
// Handles start at 5; 0 to 4 (DOS's standard handles) are invalid here.
// A file without write permission for its owner is DOS read-only: it cannot
// be opened for writing, created over or deleted (5), even by root.
// Tests can make chosen calls fail (InjectFault) and limit the disk.
//
// The file pointer is kept here and host files are read and written at it by
// position, so a seek costs no system call. Reads go through a block cache
// per open file (blockcache.h): aligned blocks are read from the host once
// and then served from memory; a walk through a file reads ahead in runs of
// blocks. Writes go to the host at once (write-through) and update the
// cached blocks; cutting a file drops the blocks behind the cut. The cache is sized from the memory budget. The
// program is the one writer of its open files (nothing here locks them);
// another program's change of a file's size is noticed when a read reaches
// the last block or the size is asked for, and drops the file's blocks.
// Faults and the disk budget act on the calls themselves, cache or not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

using FileHandle = int;
inline constexpr FileHandle kNoHandle = -1;

// DOS open modes (the access bits; sharing bits are accepted and ignored).
inline constexpr uint8_t kOpenRead = 0, kOpenWrite = 1, kOpenReadWrite = 2;

// DOS file attributes.
inline constexpr uint8_t kAttrReadOnly = 0x01, kAttrHidden = 0x02, kAttrSystem = 0x04,
                         kAttrVolume = 0x08, kAttrDirectory = 0x10, kAttrArchive = 0x20,
                         kAttrAnyFile = 0x3F;

namespace doserr {
inline constexpr uint16_t FileNotFound = 2, PathNotFound = 3, TooManyFiles = 4,
                          AccessDenied = 5, InvalidHandle = 6, NotEnoughMemory = 8,
                          InvalidAccess = 12, NotSameDevice = 17, NoMoreFiles = 18,
                          WriteProtected = 19, DeviceWriteFault = 29, GeneralFailure = 31,
                          DiskFull = 39, FileExists = 80;
inline constexpr uint16_t ReadFault = 100, WriteFault = 101;
}  // namespace doserr

// What a failed call's path names, for telling a missing file from a
// missing path.
enum class PathKind { File, Directory };
// The one place where a host errno becomes a DOS error number. A missing
// entry (ENOENT) is a missing path (3) for a directory, or for a file whose
// folder is missing too; a missing file (2) otherwise, and without a path.
uint16_t DosErrorFromErrno(int err, std::string_view hostPath = {}, PathKind kind = PathKind::File);

// The printer port 1..4 that a whole name stands for ("LPT1".."LPT4", "PRN",
// any case, with or without colon), 0 for any other name.
int PrinterPortOf(std::string_view name);

uint16_t Open(std::string_view name, uint8_t mode, FileHandle& handle);
// Creates or empties the file (DOS function 3Ch); opened for reading and writing.
uint16_t Create(std::string_view name, FileHandle& handle);
uint16_t Close(FileHandle handle);
// Reads up to `count` bytes; `got` < count at the end of the file is no error.
uint16_t Read(FileHandle handle, void* buffer, uint32_t count, uint32_t& got);
// Writes `count` bytes; `written` < count with result 0 means the disk is full.
// A count of 0 writes nothing (Truncate cuts the file).
uint16_t Write(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written);
// Run-time file layer forms: a short read gives 100, a short write 101.
uint16_t ReadExact(FileHandle handle, void* buffer, uint32_t count);
uint16_t WriteExact(FileHandle handle, const void* buffer, uint32_t count);
// Seek to `offset` and Read in one call (one Read for the fault injection,
// no Seek): the file pointer ends behind the bytes read.
uint16_t ReadAt(FileHandle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got);
uint16_t ReadExactAt(FileHandle handle, uint64_t offset, void* buffer, uint32_t count);

enum class SeekFrom { Start = 0, Current = 1, End = 2 };
uint16_t Seek(FileHandle handle, int64_t offset, SeekFrom from, uint32_t& position);
uint16_t Seek(FileHandle handle, uint32_t position);  // from the start
uint16_t FileSize(FileHandle handle, uint32_t& size);
// The size as this layer knows it from the host's last word and the reads
// and writes since (no system call); the host is asked when the file has no
// cache. For the file's one writer, which knows nobody else changed it.
uint16_t KnownSize(FileHandle handle, uint32_t& size);
// Cuts the file at its current position (DOS: a write of 0 bytes).
uint16_t Truncate(FileHandle handle);
// Writes buffers and the directory entry to the disk (DOS function 68h).
uint16_t Commit(FileHandle handle);
uint16_t Duplicate(FileHandle handle, FileHandle& copy);
// True when both handles are open on the same file, whatever names (case,
// relative or full path, links) opened them.
bool SameFile(FileHandle a, FileHandle b);

// Creates `name` holding exactly `count` bytes, or leaves the disk as it
// was: the bytes go to a new temporary file beside it (name + "~", or "~1",
// "~2" ... when that is taken), reach the disk, and that file then takes the
// name, replacing a file of that name. A file that is there keeps its
// permission bits, and its owner and group where the process may give them;
// a new one gets the mode the umask leaves. A symbolic link is written
// through: the file it leads to is replaced in its own folder, and the link
// stays. Refused with nothing written: a read-only file, a folder, device or
// pipe (5); a link that leads nowhere (2, or 3 when the folder it names is
// missing or the links go round).
// With a `backup` name, a file that was there is kept under that name (an
// older file of that name gives way), which must lie in the same folder;
// see WholeFileTarget for where a link leads. On failure the temporary file
// is gone and the old file keeps its name (an older backup may be gone).
uint16_t CreateWhole(std::string_view name, const void* bytes, uint32_t count,
                     std::string_view backup = {});
// The file that CreateWhole(name) replaces: `name` itself, or the full name
// of the file its links lead to; refused as CreateWhole refuses it (and
// with 3 when that file has no name in code page 437).
uint16_t WholeFileTarget(std::string_view name, std::string& target);

uint16_t DeleteFile(std::string_view name);
uint16_t RenameFile(std::string_view from, std::string_view to);
uint16_t GetAttributes(std::string_view name, uint8_t& attributes);

uint16_t MakeDir(std::string_view name);
uint16_t RemoveDir(std::string_view name);
uint16_t ChangeDir(std::string_view name);
// The current directory: the host path with "/" separators, in code page 437
// (for example "/home/anna/katalog").
std::string CurrentDir();
// A full path for `name`: relative names are joined to the current directory;
// "." and ".." are resolved; "\" becomes "/"; a drive prefix is dropped.
std::string FullPath(std::string_view name);

// Directory search with DOS wildcards and attribute bits: normal files always
// match; hidden (a name starting with "."), system (devices, pipes, sockets)
// and directory entries only when their bit is in `attributes`; kAttrVolume
// alone finds nothing here (no volume labels); "." and ".." never appear.
// Results come sorted by name; host names without a code page 437 form are
// left out. Read-only means no write permission for the owner.
struct SearchRec {
  std::string name;  // code page 437
  uint8_t attributes = 0;
  uint32_t size = 0;
  uint16_t dosDate = 0, dosTime = 0;
  // search state
  std::string dir_;
  std::string pattern_;
  uint8_t wanted_ = 0;
  std::size_t next_ = 0;
  void* list_ = nullptr;
  SearchRec() = default;
  SearchRec(const SearchRec&) = delete;
  SearchRec& operator=(const SearchRec&) = delete;
  ~SearchRec();
};
uint16_t FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& rec);
uint16_t FindNext(SearchRec& rec);  // 18 when there are no more
// True when `name` (without directory) matches a DOS wildcard pattern. Both
// split at their last dot into name and extension, matched separately and
// ignoring case: "*" matches any run within the part, "?" one character or
// nothing at the end of the part. "*" alone and "*.*" match every name; a
// pattern without a dot matches only names without one ("FOO*" misses
// "FOO.TXT", as on DOS).
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Free bytes on the disk of the current directory, as limited by SetDiskBudget.
uint64_t DiskFree();

// ---- Test controls ---------------------------------------------------------

enum class FileOp { Open, Create, Read, Write, Seek, Commit, Close, Delete, Rename, Truncate };
// The `nth` call (1 = the next one) of `op` from now fails with `error`; with
// error 0 and shortBytes >= 0 a Write instead writes only that many bytes.
// With error kEndProcess the process ends at that call as a kill would end
// it, with exit code kEndProcessExit (a Write first puts down shortBytes
// bytes when shortBytes >= 0).
// With error kDiskFull (for Write) the disk is full from that call on: that
// write and every later one that would grow a file come back short, as
// SetDiskBudget(0) makes them; writes inside a file still succeed.
inline constexpr uint16_t kEndProcess = 0xFFFF;
inline constexpr uint16_t kDiskFull = 0xFFFE;
inline constexpr int kEndProcessExit = 137;
// A shortBytes of kHalfWrite writes half the bytes asked for (rounded down).
inline constexpr int32_t kHalfWrite = -2;
void InjectFault(FileOp op, int nth, uint16_t error, int32_t shortBytes = -1);
void ClearFaults();
// Calls of `op` since the program started (tests count reads with it).
uint64_t CallCount(FileOp op);
// Limits the bytes that files may still grow by; writes beyond come back
// short. Space freed by truncating or deleting is not given back. A negative
// value removes the limit.
void SetDiskBudget(int64_t bytes);

}  // namespace plat
