/*
 * Reads and writes the line-list files. OpenFile wraps CreateFileW in a handle that closes itself,
 * and FromAnsi and ToAnsi convert between the ANSI code page and wide text. LineSplitter takes the
 * file's bytes one read at a time and keeps its place in a line across reads. ReadLineList feeds
 * 64 KiB reads into it until it is full or the file ends. WriteLineList builds all the bytes
 * first, writes them to a ".new" file beside the target and moves that file over it.
 */
#include "viewer/line_list.h"

#include <windows.h>

#include <memory>

namespace viewer {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

FileHandle OpenFile(const std::wstring& path, DWORD access, DWORD creation) {
  HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, creation,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // INVALID_HANDLE_VALUE is not null, so it becomes nullptr here; otherwise the deleter would
  // close it and `!file` would miss the failure.
  return FileHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::wstring FromAnsi(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = int(bytes.size());
  // This first call has no output buffer and returns the count needed; a count of 0 (failure)
  // yields an empty string.
  const int count = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(size_t(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, &text[0], count);
  return text;
}

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = int(text.size());
  const int count =
      WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(count > 0 ? count : 0), '\0');
  if (count > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, &bytes[0], count, nullptr, nullptr);
  return bytes;
}

// Collects lines from the file's bytes as they arrive.
class LineSplitter {
 public:
  explicit LineSplitter(size_t max_lines) : max_lines_(max_lines) {}

  bool Full() const { return lines_.size() >= max_lines_; }

  void Add(const char* bytes, size_t count) {
    // Full() is tested on each byte, so exactly max_lines lines are kept and the rest of the
    // buffer is dropped.
    for (size_t i = 0; i < count && !Full(); ++i) {
      const char c = bytes[i];
      if (after_cr_ && c == '\n') {  // the LF of a CR LF
        after_cr_ = false;
        continue;
      }
      // after_cr_ outlives the call: "a\r" ending one read and "\n" starting the next end line "a"
      // once, not twice.
      after_cr_ = c == '\r';
      if (c == '\r' || c == '\n') {
        EndLine();
      } else {
        has_text_ = true;
        if (line_.size() < kMaxLineBytes) line_.push_back(c);
      }
    }
  }

  std::vector<std::wstring> Finish() {
    // Text with no final line end becomes a last line; a file that ends with a line end adds no
    // empty line.
    if (has_text_ && !Full()) EndLine();
    return std::move(lines_);
  }

 private:
  void EndLine() {
    lines_.push_back(FromAnsi(line_));
    line_.clear();
    has_text_ = false;
  }

  size_t max_lines_;
  std::vector<std::wstring> lines_;
  std::string line_;
  bool has_text_ = false;
  bool after_cr_ = false;
};

}  // namespace

std::optional<std::vector<std::wstring>> ReadLineList(const std::wstring& path,
                                                      size_t max_lines) {
  FileHandle file = OpenFile(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) return std::nullopt;
  LineSplitter splitter(max_lines);
  char buffer[65536];
  while (!splitter.Full()) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
    if (read == 0) break;
    splitter.Add(buffer, read);
  }
  return splitter.Finish();
}

// MOVEFILE_WRITE_THROUGH returns once the move is on the disk too. What a machine that
// stops part-way leaves no test can show (Wine's flushes and moves are the Linux file
// system's); the tests show the failures that leave the old file.
bool WriteLineList(const std::wstring& path, const std::vector<std::wstring>& lines) {
  std::string bytes;
  for (const std::wstring& line : lines) bytes += ToAnsi(line) + "\r\n";
  const std::wstring new_path = path + L".new";
  FileHandle file = OpenFile(new_path, GENERIC_WRITE, CREATE_ALWAYS);
  if (!file) return false;  // nothing of ours to remove
  DWORD written = 0;
  const bool whole = WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                     written == bytes.size() && FlushFileBuffers(file.get());
  // The handle is closed before the move, which cannot rename a file still open without delete
  // sharing.
  file.reset();
  if (whole && MoveFileExW(new_path.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  // This is reached on a short write, a failed flush or a failed move; each leaves a partial or
  // unused new file.
  DeleteFileW(new_path.c_str());
  return false;
}

}  // namespace viewer
