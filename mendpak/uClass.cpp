/*
 * Wraps Win32 file handles and gives the installer its streams: a TStream base whose two seeks
 * bridge to each other, handle and file streams over the Win32 calls, and a memory stream that
 * grows in 8192-byte steps. TFileStream opens through OpenFileHandle or CreateFileHandle, and both
 * pass the name through ExtendedLengthPath first. Handle reads and writes count a failed call as 0
 * bytes. TMemoryStream's Write, SetSize32 and Clear all resize through SetCapacity, which calls
 * Realloc. Failures are thrown as EStreamError.
 */
#include "mendpak/uClass.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace mendpak {

namespace {

// Realloc rounds capacities up to a multiple of this, so a request for 10000 bytes gets 16384.
constexpr int64_t kMemoryDelta = 8192;

// Set while one of TStream's seek bridges runs: a bridge that finds it set has been reached
// from the other bridge, so the class gives a body to neither seek.
thread_local bool seek_bridge_active = false;

// One bridge is built inside each bridging seek. When a class overrides neither seek, Seek32 calls
// Seek64, which calls Seek32 again; the second bridge finds the flag set and throws instead of
// recursing. On that throw the first bridge's destructor still clears the flag.
class SeekBridge {
 public:
  SeekBridge() {
    if (seek_bridge_active) throw EStreamError();
    seek_bridge_active = true;
  }
  ~SeekBridge() { seek_bridge_active = false; }
  SeekBridge(const SeekBridge&) = delete;
  SeekBridge& operator=(const SeekBridge&) = delete;
};

bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Index 3 lies past the table; OpenFileHandle refuses that access value before calling this.
DWORD AccessOf(uint32_t mode) {
  static const DWORD kAccess[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  return kAccess[mode & 3];
}

// The nibble runs from 0 to 4. Both 0 and fmShareExclusive give no sharing, and fmShareDenyWrite
// (0x20) gives FILE_SHARE_READ.
DWORD SharingOf(uint32_t mode) {
  static const DWORD kSharing[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE};
  return kSharing[(mode & 0xF0) >> 4];
}

}  // namespace

// File-handle functions -------------------------------------------------------------------

std::wstring ExtendedLengthPath(const std::wstring& path) {
  const std::wstring prefix = L"\\\\?\\";
  if (path.compare(0, 4, prefix) == 0 || path.compare(0, 4, L"\\\\.\\") == 0) return path;
  // The length that counts is the full path's: a short relative path in a deep current
  // folder is as long for the system. The prefix turns the system's own clean-up of the path
  // off: "/", "." and ".." must be gone, and the path full, before it is added.
  std::wstring full(std::max<size_t>(path.size() + 1, MAX_PATH), L'\0');
  // When the buffer is large enough, the call returns the length without the terminator. Otherwise
  // it returns the size it needs, terminator included. The loop retries until the path fits.
  for (;;) {
    DWORD length = GetFullPathNameW(path.c_str(), DWORD(full.size()), &full[0], nullptr);
    // When the system cannot make the path full, the name is used as given.
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);  // the size it needs, terminator included
  }
  // A full path under MAX_PATH gives back the caller's form, which may still be relative.
  if (full.size() < MAX_PATH) return path;
  // substr(1) drops one backslash, so "\\server\share\f" becomes "\\?\UNC\server\share\f".
  if (full.compare(0, 2, L"\\\\") == 0) return prefix + L"UNC" + full.substr(1);
  return prefix + full;
}

HANDLE OpenFileHandle(const std::wstring& name, uint32_t mode) {
  // Returns the same value as a failed CreateFileW, so TFileStream throws for a bad mode too.
  // fmCreate never gets here, since its low bits are 3.
  if ((mode & 3) == 3 || (mode & 0xF0) > 0x40) return INVALID_HANDLE_VALUE;
  return CreateFileW(ExtendedLengthPath(name).c_str(), AccessOf(mode), SharingOf(mode), nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE CreateFileHandle(const std::wstring& name) {
  // CREATE_ALWAYS empties an existing file, and sharing 0 keeps others out while it is open.
  return CreateFileW(ExtendedLengthPath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int32_t ReadFromHandle(HANDLE handle, void* buffer, int32_t count) {
  DWORD done = 0;
  // A negative count is refused before the DWORD cast could turn it into a huge request.
  if (count < 0 || !ReadFile(handle, buffer, DWORD(count), &done, nullptr)) return -1;
  return int32_t(done);
}

int32_t WriteToHandle(HANDLE handle, const void* buffer, int32_t count) {
  DWORD done = 0;
  if (count < 0 || !WriteFile(handle, buffer, DWORD(count), &done, nullptr)) return -1;
  return int32_t(done);
}

int64_t SeekHandle(HANDLE handle, int64_t offset, uint32_t origin) {
  LONG high = LONG(offset >> 32);
  // A low part of 0xFFFFFFFF is a valid position: only the error code tells them apart.
  SetLastError(NO_ERROR);
  // Origins 0, 1 and 2 are FILE_BEGIN, FILE_CURRENT and FILE_END. The new position comes back
  // split between the return value and `high`.
  DWORD low = SetFilePointer(handle, LONG(uint32_t(offset)), &high, origin);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  return int64_t((uint64_t(uint32_t(high)) << 32) | low);
}

void CloseFileHandle(HANDLE handle) { CloseHandle(handle); }

// TStream ---------------------------------------------------------------------------------

int64_t TStream::GetSize() {
  // Measures the size by seeking to the end, then restores the position.
  int64_t position = Seek64(0, soFromCurrent);
  int64_t size = Seek64(0, soFromEnd);
  Seek64(position, soFromBeginning);
  return size;
}

// Setting the size does nothing in the base class. SetSize64 throws for sizes outside 32 bits.
void TStream::SetSize32(int32_t) {}

void TStream::SetSize64(int64_t new_size) {
  if (!FitsInt32(new_size)) throw EStreamError();
  SetSize32(int32_t(new_size));
}

// Read and Write throw here; each concrete stream overrides whichever it supports.
int32_t TStream::Read(void*, int32_t) { throw EStreamError(); }

int32_t TStream::Write(const void*, int32_t) { throw EStreamError(); }

int32_t TStream::Seek32(int32_t offset, uint16_t origin) {
  SeekBridge bridge;
  return int32_t(Seek64(offset, origin));
}

int64_t TStream::Seek64(int64_t offset, uint16_t origin) {
  // Out-of-range offsets throw here, so a 32-bit Seek32 never receives a truncated value.
  if (!FitsInt32(offset)) throw EStreamError();
  SeekBridge bridge;
  return Seek32(int32_t(offset), origin);
}

// THandleStream ---------------------------------------------------------------------------

void THandleStream::SetSize32(int32_t new_size) { SetSize64(new_size); }

void THandleStream::SetSize64(int64_t new_size) {
  // Moves the file's end to the new size and leaves the file position there.
  Seek64(new_size, soFromBeginning);
  if (!SetEndOfFile(handle_)) throw EStreamError();
}

int32_t THandleStream::Read(void* buffer, int32_t count) {
  int32_t done = ReadFromHandle(handle_, buffer, count);
  return done == -1 ? 0 : done;
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  int32_t done = WriteToHandle(handle_, buffer, count);
  return done == -1 ? 0 : done;
}

int64_t THandleStream::Seek64(int64_t offset, uint16_t origin) {
  return SeekHandle(handle_, offset, origin & 0x7F);
}

// TFileStream -----------------------------------------------------------------------------

TFileStream::TFileStream(const std::wstring& file_name, uint32_t mode)
    : THandleStream(mode == fmCreate ? CreateFileHandle(file_name)
                                     : OpenFileHandle(file_name, mode)),
      file_name_(file_name) {
  // When the handle is invalid, the constructor throws and the destructor does not run.
  if (handle_ == INVALID_HANDLE_VALUE) throw EStreamError();
}

TFileStream::~TFileStream() {
  if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseFileHandle(handle_);
}

// TCustomMemoryStream ---------------------------------------------------------------------

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
  // Reads nothing when the position is negative or at or past the size. With size 10, position 8
  // and count 5, it copies 2 bytes and the position becomes 10.
  if (position_ < 0 || count < 0) return 0;
  int32_t left = size_ - position_;
  if (left <= 0) return 0;
  int32_t taken = count < left ? count : left;
  std::memcpy(buffer, static_cast<const char*>(memory_) + position_, size_t(taken));
  position_ += taken;
  return taken;
}

int32_t TCustomMemoryStream::Seek32(int32_t offset, uint16_t origin) {
  // No range check: the position may lie beyond the size or below 0. The sum wraps as a
  // 32-bit value, as the position is one.
  switch (origin) {
    case soFromBeginning: position_ = offset; break;
    case soFromCurrent: position_ = int32_t(uint32_t(position_) + uint32_t(offset)); break;
    case soFromEnd: position_ = int32_t(uint32_t(size_) + uint32_t(offset)); break;
    default: break;
  }
  return position_;
}

// TMemoryStream ---------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  // Capacity 0 makes Realloc free the block.
  SetCapacity(0);
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::SetCapacity(int32_t new_capacity) {
  // Realloc may round new_capacity through the reference, so capacity_ keeps the rounded value.
  memory_ = Realloc(new_capacity);
  capacity_ = new_capacity;
  // Never let the size claim bytes the block no longer holds.
  if (size_ > capacity_) size_ = capacity_;
}

void* TMemoryStream::Realloc(int32_t& new_capacity) {
  if (new_capacity < 0) throw EStreamError();
  // Rounding is skipped when the request equals the current size_, which SetSize32 has not yet
  // changed.
  if (new_capacity > 0 && new_capacity != size_) {
    int64_t rounded = (int64_t(new_capacity) + kMemoryDelta - 1) / kMemoryDelta * kMemoryDelta;
    if (rounded > INT32_MAX) throw EStreamError();
    new_capacity = int32_t(rounded);
  }
  if (new_capacity == capacity_) return memory_;
  if (new_capacity == 0) {
    std::free(memory_);
    return nullptr;
  }
  // On failure std::realloc keeps the old block, and the throw comes before SetCapacity replaces
  // memory_.
  void* block = std::realloc(memory_, size_t(new_capacity));
  if (!block) throw EStreamError();
  return block;
}

void TMemoryStream::SetSize32(int32_t new_size) {
  int32_t old_position = position_;
  SetCapacity(new_size);
  size_ = new_size;
  // A position past the new size is clamped to the end.
  if (old_position > new_size) Seek32(0, soFromEnd);
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (position_ < 0 || count < 0) return 0;
  int64_t end = int64_t(position_) + count;
  // This holds only when position and count are both 0.
  if (end <= 0) return 0;
  if (end > INT32_MAX) throw EStreamError();
  if (end > size_) {
    // The buffer grows only when the write would pass the capacity; the size then follows the
    // write's end. For example, 100 bytes written at 0 into an empty stream give capacity 8192 and
    // size 100.
    if (end > capacity_) SetCapacity(int32_t(end));
    size_ = int32_t(end);
  }
  std::memcpy(static_cast<char*>(memory_) + position_, buffer, size_t(count));
  position_ = int32_t(end);
  return count;
}

}  // namespace mendpak
