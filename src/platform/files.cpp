#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/blockcache.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "platform/system.h"

namespace plat {

namespace {

// 0 to 4 are DOS's standard handles; files get the numbers after them.
constexpr FileHandle kFirstHandle = 5;
constexpr std::size_t kMaxHandles = 250;

struct OpenFile {
  bool used = false;
  int fd = -1;
  int port = 0;  // printer port 1 to 4; 0 for a host file
  uint8_t access = kOpenRead;
  // The DOS file pointer, shared with duplicates of the handle. Host files
  // are read and written at it by position, so a seek is no system call and
  // a read served by the cache none either.
  std::shared_ptr<uint64_t> pos;
  dev_t dev = 0;
  ino_t ino = 0;
  // Shared by every handle open on the same file, so that what one writes
  // the others read; none when the memory budget leaves no room for one.
  std::shared_ptr<detail::BlockCache> cache;
};

struct Fault {
  FileOp op;
  int remaining;
  uint16_t error;
  int32_t shortBytes;
};

// Everything the file services keep between calls.
struct State {
  std::vector<OpenFile> handles;
  std::vector<Fault> faults;
  int64_t budget = -1;  // bytes files may still grow by; negative: no limit
  uint64_t calls[static_cast<int>(FileOp::Truncate) + 1] = {};
};

State& S() {
  static State state;
  return state;
}

struct FaultHit {
  bool hit = false;
  uint16_t error = 0;
  int32_t shortBytes = -1;
};

// Counts one call of `op` against every pending fault; the first that comes
// due is returned. Faults that came due are gone.
FaultHit TakeDueFault(FileOp op) {
  ++S().calls[static_cast<int>(op)];
  FaultHit result;
  auto& faults = S().faults;
  for (auto it = faults.begin(); it != faults.end();) {
    if (it->op == op && --it->remaining <= 0) {
      if (!result.hit) result = {true, it->error, it->shortBytes};
      it = faults.erase(it);
    } else {
      ++it;
    }
  }
  return result;
}

// TakeDueFault, and the end of the process for a fault that kills.
FaultHit TakeFault(FileOp op) {
  FaultHit result = TakeDueFault(op);
  if (result.hit && result.error == kEndProcess && (op != FileOp::Write || result.shortBytes < 0))
    ::_exit(kEndProcessExit);
  return result;
}

// ---- Names -------------------------------------------------------------------

bool SameChar(char a, char b) { return UpCase(a) == UpCase(b); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameChar);
}

// The code page 437 form of a host name; false when it has none.
bool ToCp437(std::string_view host, std::string& cp) {
  cp = Utf8ToCp437(host, '\0');
  return cp.find('\0') == std::string::npos;
}

// Without drive prefix and with "/" separators; still code page 437.
std::string DosForm(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    name.remove_prefix(2);
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

int PrinterPortOf(std::string_view name) {
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  if (SameIgnoringCase(name, "PRN")) return 1;
  if (name.size() == 4 && SameIgnoringCase(name.substr(0, 3), "LPT") && name[3] >= '1' &&
      name[3] <= '4')
    return name[3] - '0';
  return 0;
}

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The host name of the entry of `dir` that equals `component` ignoring case
// (the smallest such name, so the choice is stable), or empty.
std::string FindIgnoringCase(const std::string& dir, std::string_view component) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best, cp;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view host = e->d_name;
    if (!ToCp437(host, cp) || !SameIgnoringCase(cp, component)) continue;
    if (best.empty() || host < best) best = host;
  }
  ::closedir(d);
  return best;
}

// The host path of a DOS name. Components that exist exactly are kept; others
// are looked up ignoring case; what is not found stays as given. With
// `keepLast` the last component is never looked up (a new name).
std::string HostPath(std::string_view dosName, bool keepLast = false) {
  const std::string dos = DosForm(dosName);
  if (!keepLast) {
    std::string exact = Cp437ToUtf8(dos);
    if (Exists(exact)) return exact;
  }
  std::string out;
  std::size_t i = 0;
  if (!dos.empty() && dos[0] == '/') {
    out = "/";
    i = 1;
  }
  bool searching = true;
  for (;;) {
    std::size_t j = dos.find('/', i);
    const bool last = j == std::string::npos;
    if (last) j = dos.size();
    const std::string_view comp(dos.data() + i, j - i);
    std::string host = Cp437ToUtf8(comp);
    if (searching && !(last && keepLast) && !comp.empty() && comp != "." && comp != ".." &&
        !Exists(out + host)) {
      std::string found = FindIgnoringCase(out, comp);
      if (found.empty())
        searching = false;  // nothing below a missing component can exist
      else
        host = std::move(found);
    }
    out += host;
    if (last) break;
    out += '/';
    i = j + 1;
  }
  return out;
}

// The folder of a host path ("." for a bare name).
std::string FolderOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The folder of a host path exists.
bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaseName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

uint8_t AttributesOf(std::string_view name, const struct stat& st) {
  uint8_t a = 0;
  if (S_ISDIR(st.st_mode))
    a |= kAttrDirectory;
  else if (S_ISREG(st.st_mode))
    a |= kAttrArchive;
  else
    a |= kAttrSystem;  // devices, pipes and sockets
  if ((st.st_mode & S_IWUSR) == 0) a |= kAttrReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kAttrHidden;
  return a;
}

// A DOS read-only file: no write permission for the owner (also for root).
bool ReadOnlyFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// ---- Handles -----------------------------------------------------------------

OpenFile* Lookup(FileHandle h) {
  auto& table = S().handles;
  if (h < kFirstHandle) return nullptr;
  const auto i = static_cast<std::size_t>(h - kFirstHandle);
  if (i >= table.size() || !table[i].used) return nullptr;
  return &table[i];
}

uint16_t AddHandle(const OpenFile& file, FileHandle& handle) {
  auto& table = S().handles;
  std::size_t i = 0;
  while (i < table.size() && table[i].used) ++i;
  if (i == kMaxHandles) {
    if (file.fd >= 0) ::close(file.fd);
    return doserr::TooManyFiles;
  }
  if (i == table.size()) table.emplace_back();
  table[i] = file;
  table[i].used = true;
  handle = static_cast<FileHandle>(i) + kFirstHandle;
  return 0;
}

// The cache of the file `st` describes: the one its other handles use, or a
// new one sized from the memory budget (none when that leaves no room).
std::shared_ptr<detail::BlockCache> CacheFor(const struct stat& st) {
  for (const OpenFile& other : S().handles)
    if (other.used && other.cache && other.dev == st.st_dev && other.ino == st.st_ino) return other.cache;
  const uint32_t blocks = detail::BlockCache::BlocksFor(MaxAvail());
  if (blocks == 0) return nullptr;
  return std::make_shared<detail::BlockCache>(blocks, static_cast<uint64_t>(st.st_size));
}

OpenFile PortFile(int port, uint8_t access) {
  OpenFile file;
  file.used = true;
  file.port = port;
  file.access = access;
  return file;
}

// A regular file, or a name that is not there yet.
bool RegularOrMissing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Only regular files are opened: a folder, pipe or device under a file's
// name is refused rather than read (a pipe would wait for ever). The
// printer ports are reached by their names, not through here.
uint16_t OpenHost(const std::string& path, int flags, uint8_t access, FileHandle& handle) {
  if (!RegularOrMissing(path)) return doserr::AccessDenied;
  if (access != kOpenRead && ReadOnlyFile(path)) return doserr::AccessDenied;
  // New files get what the umask leaves of rw for everyone, as any program's do.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return DosErrorFromErrno(errno, path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced in between
    ::close(fd);
    return doserr::AccessDenied;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  OpenFile file;
  file.used = true;
  file.fd = fd;
  file.access = access;
  file.pos = std::make_shared<uint64_t>(0);
  file.dev = st.st_dev;
  file.ino = st.st_ino;
  file.cache = CacheFor(st);
  // Emptied by this open (Create): other handles on it must not read old blocks.
  if (file.cache && (flags & O_TRUNC) != 0) file.cache->Truncated(0);
  return AddHandle(file, handle);
}

// Bytes a write of `count` at `pos` may put down within the disk budget,
// and the file's size to charge the growth.
uint32_t FitBudget(int fd, uint32_t count, off_t pos, off_t& size) {
  size = 0;
  const int64_t budget = S().budget;
  struct stat st;
  if (budget < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return count;
  size = st.st_size;
  const int64_t room = static_cast<int64_t>(size) + budget - static_cast<int64_t>(pos);
  if (room <= 0) return 0;
  return room < count ? static_cast<uint32_t>(room) : count;
}

void ChargeBudget(off_t size, off_t end) {
  if (S().budget >= 0 && end > size) S().budget = std::max<int64_t>(0, S().budget - (end - size));
}

// ---- Directory search -----------------------------------------------------------

struct FoundEntry {
  std::string name;
  uint8_t attributes;
  uint32_t size;
  uint16_t dosDate, dosTime;
};
using FoundList = std::vector<FoundEntry>;

void DosStamp(time_t t, uint16_t& date, uint16_t& time) {
  tm lt{};
  localtime_r(&t, &lt);
  const int year = lt.tm_year + 1900;
  if (year < 1980) {
    date = (1 << 5) | 1;
    time = 0;
  } else if (year > 2107) {
    date = (127 << 9) | (12 << 5) | 31;
    time = (23 << 11) | (59 << 5) | 29;
  } else {
    date = static_cast<uint16_t>(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    time = static_cast<uint16_t>((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
  }
}

void FreeList(SearchRec& rec) {
  delete static_cast<FoundList*>(rec.list_);
  rec.list_ = nullptr;
}

void Fill(SearchRec& rec, const FoundEntry& e) {
  rec.name = e.name;
  rec.attributes = e.attributes;
  rec.size = e.size;
  rec.dosDate = e.dosDate;
  rec.dosTime = e.dosTime;
}

// One part of an 8.3 name: "*" matches any run, "?" one character, or
// nothing when only wildcards are left at the end of the part.
bool MatchPart(std::string_view p, std::string_view n) {
  std::size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == '?' || SameChar(p[pi], n[ni]))) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == '*' || p[pi] == '?')) ++pi;
  return pi == p.size();
}

// Name and extension, split at the last dot (long names have several).
std::pair<std::string_view, std::string_view> SplitAtLastDot(std::string_view s) {
  const std::size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) return {s, {}};
  return {s.substr(0, dot), s.substr(dot + 1)};
}

}  // namespace

// ---- Errors --------------------------------------------------------------------

uint16_t DosErrorFromErrno(int err, std::string_view hostPath, PathKind kind) {
  switch (err) {
    case ENOENT:
      if (kind == PathKind::Directory) return doserr::PathNotFound;
      return hostPath.empty() || FolderExists(std::string(hostPath)) ? doserr::FileNotFound
                                                                     : doserr::PathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return doserr::PathNotFound;
    case EMFILE:
    case ENFILE: return doserr::TooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY: return doserr::AccessDenied;
    case EBADF: return doserr::InvalidHandle;
    case ENOMEM: return doserr::NotEnoughMemory;
    case EXDEV: return doserr::NotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return doserr::DiskFull;
    case EEXIST: return doserr::FileExists;
    default: return doserr::GeneralFailure;
  }
}

// ---- Handles -------------------------------------------------------------------

uint16_t Open(std::string_view name, uint8_t mode, FileHandle& handle) {
  handle = kNoHandle;
  if (const FaultHit f = TakeFault(FileOp::Open); f.error) return f.error;
  const uint8_t access = mode & 0x07;
  if (access > kOpenReadWrite) return doserr::InvalidAccess;
  if (const int port = PrinterPortOf(name)) return AddHandle(PortFile(port, access), handle);
  const int flags = access == kOpenRead ? O_RDONLY : access == kOpenWrite ? O_WRONLY : O_RDWR;
  return OpenHost(HostPath(name), flags, access, handle);
}

uint16_t Create(std::string_view name, FileHandle& handle) {
  handle = kNoHandle;
  if (const FaultHit f = TakeFault(FileOp::Create); f.error) return f.error;
  if (const int port = PrinterPortOf(name))
    return AddHandle(PortFile(port, kOpenReadWrite), handle);
  return OpenHost(HostPath(name), O_RDWR | O_CREAT | O_TRUNC, kOpenReadWrite, handle);
}

uint16_t Close(FileHandle handle) {
  if (const FaultHit f = TakeFault(FileOp::Close); f.error) return f.error;
  OpenFile* f = Lookup(handle);
  if (f == nullptr) return doserr::InvalidHandle;
  const OpenFile file = *f;
  *f = OpenFile{};
  if (file.port != 0) {
    // The job ends with the last handle on the port (a duplicate may be
    // closed only to flush).
    for (const OpenFile& other : S().handles)
      if (other.used && other.port == file.port) return 0;
    return PrinterEndJob(file.port);
  }
  if (::close(file.fd) != 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return 0;
}

namespace {

// Reads at `offset` through the file's cache (or straight from the host
// without one); the file pointer ends behind the bytes read.
uint16_t ReadHost(OpenFile& f, uint64_t offset, uint8_t* out, uint32_t count, uint32_t& got) {
  const int err = f.cache ? f.cache->Read(f.fd, offset, out, count, got)
                          : detail::ReadFully(f.fd, offset, out, count, got);
  *f.pos = offset + got;
  return err != 0 ? DosErrorFromErrno(err) : 0;
}

// Writes at `offset`: every byte goes to the host at once, and the cache
// learns what arrived. A full disk (or the budget) makes the write short.
uint16_t WriteHost(OpenFile& f, uint64_t offset, const uint8_t* p, uint32_t limit, uint32_t& written) {
  off_t size = 0;
  limit = FitBudget(f.fd, limit, static_cast<off_t>(offset), size);
  uint16_t result = 0;
  while (written < limit) {
    const ssize_t n = ::pwrite(f.fd, p + written, std::min<uint32_t>(limit - written, 1u << 30),
                               static_cast<off_t>(offset + written));
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full disk is a short write, not an error (as DOS reports it).
      if (errno != ENOSPC && errno != EDQUOT && errno != EFBIG) result = DosErrorFromErrno(errno);
      break;
    }
    if (n == 0) break;
    written += static_cast<uint32_t>(n);
  }
  if (f.cache) f.cache->Wrote(offset, p, written);
  ChargeBudget(size, static_cast<off_t>(offset + written));
  *f.pos = offset + written;
  return result;
}

}  // namespace

namespace {

// Read at the file pointer, or at `offset` when one is given.
uint16_t ReadFrom(FileHandle handle, const uint64_t* offset, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  Pump();
  if (const FaultHit f = TakeFault(FileOp::Read); f.error) return f.error;
  OpenFile* f = Lookup(handle);
  if (f == nullptr) return doserr::InvalidHandle;
  if (f->access == kOpenWrite) return doserr::AccessDenied;
  if (f->port != 0) return 0;
  return ReadHost(*f, offset ? *offset : *f->pos, static_cast<uint8_t*>(buffer), count, got);
}

}  // namespace

uint16_t Read(FileHandle handle, void* buffer, uint32_t count, uint32_t& got) {
  return ReadFrom(handle, nullptr, buffer, count, got);
}

uint16_t ReadAt(FileHandle handle, uint64_t offset, void* buffer, uint32_t count, uint32_t& got) {
  return ReadFrom(handle, &offset, buffer, count, got);
}

uint16_t ReadExactAt(FileHandle handle, uint64_t offset, void* buffer, uint32_t count) {
  uint32_t got = 0;
  if (const uint16_t e = ReadAt(handle, offset, buffer, count, got)) return e;
  return got < count ? doserr::ReadFault : 0;
}

uint16_t Write(FileHandle handle, const void* buffer, uint32_t count, uint32_t& written) {
  written = 0;
  Pump();
  const FaultHit fault = TakeFault(FileOp::Write);
  const bool killAfter = fault.error == kEndProcess;
  if (fault.error == kDiskFull) S().budget = 0;
  if (fault.error && !killAfter && fault.error != kDiskFull) return fault.error;
  uint32_t limit = count;
  if (fault.hit && fault.shortBytes >= 0) limit = std::min<uint32_t>(count, fault.shortBytes);
  if (fault.hit && fault.shortBytes == kHalfWrite) limit = count / 2;
  OpenFile* f = Lookup(handle);
  if (f == nullptr) return doserr::InvalidHandle;
  if (f->access == kOpenRead) return doserr::AccessDenied;
  const auto* p = static_cast<const uint8_t*>(buffer);
  if (f->port != 0) {
    if (const uint16_t e = PrinterWrite(f->port, std::string_view(reinterpret_cast<const char*>(p), limit)))
      return e;
    written = limit;
    return 0;
  }
  if (limit == 0) {
    if (killAfter) ::_exit(kEndProcessExit);
    return 0;
  }
  const uint16_t result = WriteHost(*f, *f->pos, p, limit, written);
  if (killAfter) ::_exit(kEndProcessExit);
  return result;
}

uint16_t ReadExact(FileHandle handle, void* buffer, uint32_t count) {
  uint32_t got = 0;
  if (const uint16_t e = Read(handle, buffer, count, got)) return e;
  return got < count ? doserr::ReadFault : 0;
}

uint16_t WriteExact(FileHandle handle, const void* buffer, uint32_t count) {
  uint32_t written = 0;
  if (const uint16_t e = Write(handle, buffer, count, written)) return e;
  return written < count ? doserr::WriteFault : 0;
}

namespace {

// The file's size as the host tells it; the cache drops its blocks when
// someone else changed it.
uint16_t HostSize(OpenFile& f, uint64_t& size) {
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return DosErrorFromErrno(errno);
  size = static_cast<uint64_t>(st.st_size);
  if (f.cache) f.cache->SizeSeen(size);
  return 0;
}

}  // namespace

uint16_t Seek(FileHandle handle, int64_t offset, SeekFrom from, uint32_t& position) {
  position = 0;
  if (const FaultHit f = TakeFault(FileOp::Seek); f.error) return f.error;
  OpenFile* f = Lookup(handle);
  if (f == nullptr) return doserr::InvalidHandle;
  if (f->port != 0) return 0;
  int64_t base = 0;
  if (from == SeekFrom::Current) {
    base = static_cast<int64_t>(*f->pos);
  } else if (from == SeekFrom::End) {
    uint64_t size = 0;
    if (const uint16_t e = HostSize(*f, size)) return e;
    base = static_cast<int64_t>(size);
  }
  const int64_t to = base + offset;
  if (to < 0) return DosErrorFromErrno(EINVAL);
  *f->pos = static_cast<uint64_t>(to);
  position = static_cast<uint32_t>(std::min<uint64_t>(*f->pos, std::numeric_limits<uint32_t>::max()));
  return 0;
}

uint16_t Seek(FileHandle handle, uint32_t position) {
  uint32_t at = 0;
  return Seek(handle, position, SeekFrom::Start, at);
}

uint16_t FileSize(FileHandle handle, uint32_t& size) {
  size = 0;
  OpenFile* f = Lookup(handle);
  if (f == nullptr) return doserr::InvalidHandle;
  if (f->port != 0) return 0;
  uint64_t bytes = 0;
  if (const uint16_t e = HostSize(*f, bytes)) return e;
  size = static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max()));
  return 0;
}

uint16_t KnownSize(FileHandle handle, uint32_t& size) {
  OpenFile* f = Lookup(handle);
  if (f == nullptr || f->port != 0 || !f->cache) return FileSize(handle, size);
  size = static_cast<uint32_t>(std::min<uint64_t>(f->cache->Size(), std::numeric_limits<uint32_t>::max()));
  return 0;
}

uint16_t Truncate(FileHandle handle) {
  if (const FaultHit f = TakeFault(FileOp::Truncate); f.error) return f.error;
  OpenFile* f = Lookup(handle);
  if (f == nullptr) return doserr::InvalidHandle;
  if (f->access == kOpenRead) return doserr::AccessDenied;
  if (f->port != 0) return 0;
  const off_t pos = static_cast<off_t>(*f->pos);
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return DosErrorFromErrno(errno);
  // Cutting beyond the end lengthens the file, which the budget must allow.
  if (S().budget >= 0 && pos > st.st_size && pos - st.st_size > S().budget) return doserr::DiskFull;
  const int rc = ::ftruncate(f->fd, pos);
  const int err = errno;
  if (f->cache) {
    if (rc == 0)
      f->cache->Truncated(static_cast<uint64_t>(pos));
    else
      f->cache->Clear();  // what the host left is not known
  }
  if (rc != 0) return DosErrorFromErrno(err);
  ChargeBudget(st.st_size, pos);
  return 0;
}

uint16_t Commit(FileHandle handle) {
  if (const FaultHit f = TakeFault(FileOp::Commit); f.error) return f.error;
  const OpenFile* f = Lookup(handle);
  if (f == nullptr) return doserr::InvalidHandle;
  if (f->port != 0) return 0;
  // Pipes and terminals cannot be synced and need not be.
  if (::fsync(f->fd) != 0 && errno != EINVAL && errno != EROFS) return DosErrorFromErrno(errno);
  return 0;
}

bool SameFile(FileHandle a, FileHandle b) {
  const OpenFile* fa = Lookup(a);
  const OpenFile* fb = Lookup(b);
  if (fa == nullptr || fb == nullptr) return false;
  if (fa->port != 0 || fb->port != 0) return fa->port == fb->port;
  struct stat sa, sb;
  return ::fstat(fa->fd, &sa) == 0 && ::fstat(fb->fd, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

uint16_t Duplicate(FileHandle handle, FileHandle& copy) {
  copy = kNoHandle;
  const OpenFile* f = Lookup(handle);
  if (f == nullptr) return doserr::InvalidHandle;
  OpenFile dup = *f;
  if (dup.port == 0) {
    dup.fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
    if (dup.fd < 0) return DosErrorFromErrno(errno);
  }
  return AddHandle(dup, copy);
}

// ---- Names ---------------------------------------------------------------------

namespace {

// Unlinks a file (not a folder, nor a read-only file) by its host path.
uint16_t DeleteHost(const std::string& path) {
  if (const FaultHit f = TakeFault(FileOp::Delete); f.error) return f.error;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return DosErrorFromErrno(errno, path);
  if (S_ISDIR(st.st_mode)) return doserr::AccessDenied;
  if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0) return doserr::AccessDenied;
  if (::unlink(path.c_str()) != 0) return DosErrorFromErrno(errno, path);
  return 0;
}

// A host rename that replaces what `to` names.
uint16_t RenameHost(const std::string& from, const std::string& to) {
  if (const FaultHit f = TakeFault(FileOp::Rename); f.error) return f.error;
  if (::rename(from.c_str(), to.c_str()) != 0) return DosErrorFromErrno(errno, to);
  return 0;
}

// The real file that a whole-file write of a host path replaces: the path
// itself, or the end of its chain of symbolic links (so that the link stays
// a link). A missing path is a new file; a link that leads nowhere, a
// folder, device or pipe, and a read-only file are refused.
struct WholeTarget {
  std::string path;
  bool exists = false;
  struct stat st {};
};

constexpr int kMaxLinks = 40;  // as the kernel follows them

uint16_t FindWholeTarget(const std::string& host, WholeTarget& target) {
  std::string at = host;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT && links == 0) {
        target = WholeTarget{at, false, {}};
        return 0;
      }
      return DosErrorFromErrno(errno, at);
    }
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) return doserr::AccessDenied;
      if (links > 0) {  // named from its own folder, without the links' detours
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::canonical(FolderOf(at), ec);
        if (!ec) at = (folder / BaseName(at)).native();
      }
      target = WholeTarget{at, true, st};
      return 0;
    }
    if (links == kMaxLinks) return DosErrorFromErrno(ELOOP);
    std::error_code ec;
    const std::string to = std::filesystem::read_symlink(at, ec).native();
    if (ec) return DosErrorFromErrno(ec.value(), at);
    at = !to.empty() && to[0] == '/' ? to : FolderOf(at) + "/" + to;
  }
}

// A new file beside `path` for its next content: path + "~", or "~1", "~2"
// ... when that name is taken (never a file that is there, such as another
// editor's backup).
uint16_t CreateTempBeside(const std::string& path, std::string& temp, FileHandle& handle) {
  if (const FaultHit f = TakeFault(FileOp::Create); f.error) return f.error;
  for (int i = 0; i < 100; ++i) {
    temp = path + "~" + (i == 0 ? std::string() : std::to_string(i));
    if (Exists(temp)) continue;
    const uint16_t rc = OpenHost(temp, O_RDWR | O_CREAT | O_EXCL, kOpenReadWrite, handle);
    if (rc == 0) return 0;
    if (rc != doserr::FileExists) {  // FileExists: taken meanwhile, try the next name
      temp.clear();
      return rc;
    }
  }
  temp.clear();
  return doserr::FileExists;
}

// The new content takes over the old file's owner, group and permission
// bits, as far as the process may give them (set-user and set-group ID
// only with the owner and group they belong to).
void TakeOverOwnerAndMode(FileHandle handle, const struct stat& old) {
  const OpenFile* f = Lookup(handle);
  if (f == nullptr) return;
  mode_t mode = old.st_mode & 07777;
  const bool owner = ::fchown(f->fd, old.st_uid, old.st_gid) == 0;
  const bool group = owner || ::fchown(f->fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  if (!owner) mode &= ~static_cast<mode_t>(S_ISUID);
  if (!group) mode &= ~static_cast<mode_t>(S_ISGID);
  (void)::fchmod(f->fd, mode);  // a file system without modes keeps its own
}

// Writes the temporary file whole and onto the disk.
uint16_t WriteTemp(const std::string& path, const WholeTarget& target, const void* bytes, uint32_t count,
                   std::string& temp) {
  FileHandle h = kNoHandle;
  if (const uint16_t rc = CreateTempBeside(path, temp, h)) return rc;
  if (target.exists) TakeOverOwnerAndMode(h, target.st);
  uint16_t rc = WriteExact(h, bytes, count);
  if (rc == 0) rc = Commit(h);
  const uint16_t closed = Close(h);
  return rc != 0 ? rc : closed;
}

}  // namespace

uint16_t WholeFileTarget(std::string_view name, std::string& target) {
  target.clear();
  const std::string host = HostPath(name);
  WholeTarget t;
  if (const uint16_t rc = FindWholeTarget(host, t)) return rc;
  if (t.path == host) {
    target = std::string(name);
    return 0;
  }
  if (!ToCp437(t.path, target)) {
    target.clear();
    return doserr::PathNotFound;  // no name of code page 437 reaches it
  }
  return 0;
}

uint16_t CreateWhole(std::string_view name, const void* bytes, uint32_t count, std::string_view backup) {
  WholeTarget target;
  if (const uint16_t rc = FindWholeTarget(HostPath(name), target)) return rc;
  std::string temp;
  uint16_t rc = WriteTemp(target.path, target, bytes, count, temp);
  const std::string backupPath = backup.empty() || !target.exists ? std::string() : HostPath(backup);
  const bool keepBackup = !backupPath.empty() && backupPath != target.path;
  if (rc == 0 && keepBackup) {
    if (Exists(backupPath)) rc = DeleteHost(backupPath);  // the older backup gives way
    if (rc == 0) rc = RenameHost(target.path, backupPath);
  }
  if (rc == 0) {
    rc = RenameHost(temp, target.path);
    if (rc != 0 && keepBackup) RenameHost(backupPath, target.path);
  }
  if (rc != 0 && !temp.empty() && Exists(temp)) DeleteHost(temp);
  return rc;
}

uint16_t DeleteFile(std::string_view name) { return DeleteHost(HostPath(name)); }

uint16_t RenameFile(std::string_view from, std::string_view to) {
  if (const FaultHit f = TakeFault(FileOp::Rename); f.error) return f.error;
  const std::string src = HostPath(from);
  struct stat ss, ds;
  if (::lstat(src.c_str(), &ss) != 0) return DosErrorFromErrno(errno, src);
  std::string dst = HostPath(to);
  if (::lstat(dst.c_str(), &ds) == 0) {
    if (ds.st_dev != ss.st_dev || ds.st_ino != ss.st_ino) return doserr::AccessDenied;
    // The same file under another case: it takes the new name as given.
    dst = HostPath(to, true);
    if (dst == src) return 0;
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) return DosErrorFromErrno(errno, dst);
  return 0;
}

uint16_t GetAttributes(std::string_view name, uint8_t& attributes) {
  attributes = 0;
  const std::string path = HostPath(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return DosErrorFromErrno(errno, path);
  attributes = AttributesOf(BaseName(path), st);
  return 0;
}

uint16_t MakeDir(std::string_view name) {
  const std::string path = HostPath(name);
  if (Exists(path)) return doserr::AccessDenied;
  if (::mkdir(path.c_str(), 0755) != 0)
    return errno == EEXIST ? doserr::AccessDenied : DosErrorFromErrno(errno, path, PathKind::Directory);
  return 0;
}

uint16_t RemoveDir(std::string_view name) {
  const std::string path = HostPath(name);
  if (::rmdir(path.c_str()) != 0) return DosErrorFromErrno(errno, path, PathKind::Directory);
  return 0;
}

uint16_t ChangeDir(std::string_view name) {
  const std::string dos = DosForm(name);
  if (dos.empty()) return name.empty() ? doserr::PathNotFound : 0;  // "C:" alone: stay
  const std::string path = HostPath(name);
  if (::chdir(path.c_str()) != 0) return DosErrorFromErrno(errno, path, PathKind::Directory);
  return 0;
}

std::string CurrentDir() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string() : Utf8ToCp437(p.native());
}

std::string FullPath(std::string_view name) {
  std::string dos = DosForm(name);
  if (dos.empty() || dos[0] != '/') dos = CurrentDir() + "/" + dos;
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i <= dos.size()) {
    std::size_t j = dos.find('/', i);
    if (j == std::string::npos) j = dos.size();
    const std::string_view comp(dos.data() + i, j - i);
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!comp.empty() && comp != ".") {
      parts.push_back(comp);
    }
    i = j + 1;
  }
  std::string out;
  for (std::string_view p : parts) (out += '/') += p;
  return out.empty() ? "/" : out;
}

// ---- Directory search -----------------------------------------------------------

SearchRec::~SearchRec() { FreeList(*this); }

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (!pattern.empty() && pattern.find_first_not_of('*') == std::string_view::npos) return true;
  const auto [pn, pe] = SplitAtLastDot(pattern);
  const auto [nn, ne] = SplitAtLastDot(name);
  return MatchPart(pn, nn) && MatchPart(pe, ne);
}

uint16_t FindFirst(std::string_view pattern, uint8_t attributes, SearchRec& rec) {
  FreeList(rec);
  rec.next_ = 0;
  const std::string dos = DosForm(pattern);
  const std::size_t slash = dos.rfind('/');
  const std::string dirPart = slash == std::string::npos ? "" : dos.substr(0, slash + 1);
  const std::string filePart = slash == std::string::npos ? dos : dos.substr(slash + 1);
  const std::string dir = dirPart.empty() ? "." : HostPath(dirPart);
  rec.dir_ = dir;
  rec.pattern_ = filePart;
  rec.wanted_ = attributes;

  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return DosErrorFromErrno(errno, dir, PathKind::Directory);
  constexpr uint8_t kSpecial = kAttrHidden | kAttrSystem | kAttrDirectory;
  const bool volumeOnly = (attributes & (kSpecial | kAttrVolume)) == kAttrVolume;
  auto list = std::make_unique<FoundList>();
  std::string cp;
  while (const dirent* e = ::readdir(d)) {
    if (volumeOnly) break;  // there are no volume labels here
    const std::string_view host = e->d_name;
    if (host == "." || host == "..") continue;
    // Names without a code page 437 form, or with a backslash, cannot be opened.
    if (!ToCp437(host, cp) || cp.find('\\') != std::string::npos) continue;
    if (!WildcardMatch(filePart, cp)) continue;
    struct stat st;
    if (::stat((dir + "/" + e->d_name).c_str(), &st) != 0) continue;  // a dangling link
    const uint8_t attr = AttributesOf(cp, st);
    if ((attr & kSpecial & ~attributes) != 0) continue;
    FoundEntry found{cp, attr,
                     static_cast<uint32_t>(std::min<off_t>(st.st_size, std::numeric_limits<uint32_t>::max())),
                     0, 0};
    DosStamp(st.st_mtime, found.dosDate, found.dosTime);
    list->push_back(std::move(found));
  }
  ::closedir(d);
  if (list->empty()) return doserr::NoMoreFiles;
  // The host's directory order is arbitrary; sorted results are stable.
  std::sort(list->begin(), list->end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  Fill(rec, list->front());
  rec.next_ = 1;
  rec.list_ = list.release();
  return 0;
}

uint16_t FindNext(SearchRec& rec) {
  const auto* list = static_cast<FoundList*>(rec.list_);
  if (list == nullptr) return doserr::NoMoreFiles;
  if (rec.next_ >= list->size()) {
    FreeList(rec);
    return doserr::NoMoreFiles;
  }
  Fill(rec, (*list)[rec.next_++]);
  return 0;
}

uint64_t DiskFree() {
  struct statvfs vs;
  uint64_t free = 0;
  if (::statvfs(".", &vs) == 0) free = static_cast<uint64_t>(vs.f_bavail) * vs.f_frsize;
  const int64_t budget = S().budget;
  return budget >= 0 ? std::min<uint64_t>(free, static_cast<uint64_t>(budget)) : free;
}

// ---- Test controls ---------------------------------------------------------------

void InjectFault(FileOp op, int nth, uint16_t error, int32_t shortBytes) {
  S().faults.push_back({op, std::max(nth, 1), error, shortBytes});
}

void ClearFaults() { S().faults.clear(); }

uint64_t CallCount(FileOp op) { return S().calls[static_cast<int>(op)]; }

void SetDiskBudget(int64_t bytes) { S().budget = bytes < 0 ? -1 : bytes; }

}  // namespace plat
