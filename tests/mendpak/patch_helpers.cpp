/*
 * Shared helpers for the patch tests: seeded random and perturbed byte strings, patch data built
 * from a header and its blocks, and RunApply, which writes the data and a target into a test
 * folder, backdates the target's write time, runs ApplyPatch once with a progress callback that
 * records every call, and reports the result. SameBytes turns byte-string mismatches into a
 * readable failure. TemporaryFolder redirects TMP for as long as it lives. FilesIn counts what an
 * apply left in such a folder.
 */
#include <gtest/gtest.h>

#include "tests/mendpak/patch_helpers.h"

namespace mendpak_test {

std::string RandomBytes(std::mt19937& rng, size_t count) {
  std::string bytes(count, '\0');
  // Each byte is the low 8 bits of one rng() draw, so the same seed always gives the same bytes.
  for (char& byte : bytes) byte = char(rng());
  return bytes;
}

std::string WithChangedRuns(std::mt19937& rng, std::string source, int runs, size_t longest_run) {
  // Without this check, the empty case would reach rng() % 0 below.
  if (source.empty()) return source;
  for (int i = 0; i < runs; ++i) {
    size_t start = rng() % source.size();
    // With longest_run 20 the length is 1 to 20; the loop bound below cuts a run that starts near
    // the end.
    size_t length = 1 + rng() % longest_run;
    for (size_t at = start; at < start + length && at < source.size(); ++at) {
      // The XOR value is 1 to 255 and never 0, so each pass changes the byte; overlapping runs can
      // still change a byte back.
      source[at] = char(source[at] ^ (1 + rng() % 255));
    }
  }
  return source;
}

size_t FlagsPosition(const patchwriter::Header& header) {
  // The sum is a fixed 8 bytes, a 4-byte title length, the title at two bytes per UTF-16 unit, a
  // 4-byte note length, then the note. For example, a 4-unit title and a 10-byte note give 8 + 4 +
  // 8 + 4 + 10 = 34.
  return 8 + 4 + 2 * header.title.size() + 4 + header.note.size();
}

std::string PatchData(const patchwriter::Header& header, const std::vector<std::string>& blocks) {
  std::string data = patchwriter::EncodeHeader(header);
  for (const std::string& block : blocks) data += block;
  return data;
}

ApplyOutcome RunApply(const systest::TempDir& dir, const ApplyRequest& request) {
  std::wstring data_path = dir.File(L"patch.dat");
  std::wstring target_path = dir.File(L"target.bin");
  patchwriter::WriteFileBytes(data_path, request.data);
  patchwriter::WriteFileBytes(target_path, request.target);
  // A last-write time long past, which any change of the target replaces.
  const FILETIME long_ago = {0, 0x01C00000};
  // Only FILE_WRITE_ATTRIBUTES is asked for, so the time can be set without opening the contents
  // for writing.
  HANDLE target = CreateFileW(target_path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  SetFileTime(target, nullptr, nullptr, &long_ago);
  CloseHandle(target);
  ApplyOutcome outcome;
  {
    mendpak::TFileStream data(data_path, mendpak::fmOpenRead | mendpak::fmShareDenyNone);
    data.SetPosition(int64_t(request.flags_position));
    // Working calls are counted apart from the others, and only the first of them declines, when
    // decline_working is set. Every other call is recorded along with the target changes made so
    // far. It declines only at index decline_call: with 2, the third start or position call
    // returns false.
    auto progress = [&](int kind, uint64_t value) {
      if (kind == mendpak::kProgressWorking) {
        return ++outcome.working_calls > 1 || !request.decline_working;
      }
      outcome.calls.emplace_back(kind, value);
      outcome.changes_at_call.push_back(mendpak::LastApplyCalls().target);
      return int(outcome.calls.size()) - 1 != request.decline_call;
    };
    outcome.result = mendpak::ApplyPatch(target_path, data, progress, request.restore);
    // This reads the position while the stream is still open, inside the scope that closes the
    // data file before the target is read back.
    outcome.data_position = data.Position();
  }
  if (request.read_back) outcome.target = patchwriter::ReadFileBytes(target_path);
  WIN32_FILE_ATTRIBUTE_DATA after = {};
  GetFileAttributesExW(target_path.c_str(), GetFileExInfoStandard, &after);
  // This is true only when the time still equals long_ago exactly, so any write the apply made
  // shows up as false.
  outcome.write_time_kept = CompareFileTime(&after.ftLastWriteTime, &long_ago) == 0;
  return outcome;
}

::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  // Equal strings return at once; the scan below runs only on a difference.
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  auto failure = ::testing::AssertionFailure();
  failure << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
          << at;
  // Byte values are printed only when both strings have a byte there. For "abc" against "abd" this
  // reports at 2: 99 instead of 100.
  if (at < actual.size() && at < expected.size()) {
    failure << ": " << int(uint8_t(actual[at])) << " instead of " << int(uint8_t(expected[at]));
  }
  return failure;
}

TemporaryFolder::TemporaryFolder(const std::wstring& folder) {
  wchar_t old[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
  // The old value is kept only when it fits the buffer; an unset or over-long TMP leaves old_
  // empty.
  if (length > 0 && length < MAX_PATH) old_ = old;
  SetEnvironmentVariableW(L"TMP", folder.c_str());
}

TemporaryFolder::~TemporaryFolder() {
  // When old_ is empty, the nullptr value removes TMP instead of setting it to an empty string.
  SetEnvironmentVariableW(L"TMP", old_.empty() ? nullptr : old_.c_str());
}

int FilesIn(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  // A folder that cannot be searched, for instance a missing one, counts as zero files.
  if (search == INVALID_HANDLE_VALUE) return 0;
  int files = 0;
  do {
    // Directory entries, including "." and "..", are skipped, so only files are counted.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

}  // namespace mendpak_test
