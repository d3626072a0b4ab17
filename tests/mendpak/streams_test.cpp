// The stream rules the installer relies on: memory-stream growth, reads at and past the
// end, seek bridges and their range checks, file streams and their open modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "tools/systest/systest.h"
#include "mendpak/uClass.h"

namespace mendpak {
namespace {

// Capacity is the size rounded up to a multiple of 8192. For 20000 bytes that takes three steps,
// giving 24576; exactly 8192 bytes takes no extra step.
TEST(MemoryStream, GrowsInSteps) {
  struct Row {
    int32_t bytes;
    int32_t capacity;
  };
  const Row rows[] = {{1, 8192}, {8192, 8192}, {8193, 16384}, {20000, 24576}};
  for (const Row& row : rows) {
    TMemoryStream stream;
    std::string bytes(size_t(row.bytes), 'x');
    EXPECT_EQ(stream.Write(bytes.data(), row.bytes), row.bytes) << "bytes " << row.bytes;
    EXPECT_EQ(stream.Size(), row.bytes) << "bytes " << row.bytes;
    EXPECT_EQ(stream.Capacity(), row.capacity) << "bytes " << row.bytes;
    EXPECT_EQ(stream.Position(), row.bytes) << "bytes " << row.bytes;
  }
}

// Growing one byte at a time reallocates twice on the way to 24576; the loop at the end checks
// that every earlier byte survived each move.
TEST(MemoryStream, ByteByByteGrowthKeepsContent) {
  TMemoryStream stream;
  for (int i = 0; i < 20000; ++i) {
    uint8_t value = uint8_t(i * 7);
    ASSERT_EQ(stream.Write(&value, 1), 1);
  }
  EXPECT_EQ(stream.Capacity(), 24576);
  const uint8_t* memory = static_cast<const uint8_t*>(stream.Memory());
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(memory[i], uint8_t(i * 7)) << "byte " << i;
}

// Clear frees the memory block itself, not just the size: capacity goes to 0 and Memory returns
// nullptr.
TEST(MemoryStream, ClearReleasesTheBlock) {
  TMemoryStream stream;
  stream.Write("abc", 3);
  stream.Clear();
  EXPECT_EQ(stream.Capacity(), 0);
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(stream.Memory(), nullptr);
}

TEST(MemoryStream, ReadsAtAndPastTheEnd) {
  TMemoryStream stream;
  stream.Write("0123456789", 10);
  char buffer[16] = {};
  // After the write the position is 10, at the end, so a read returns 0 and does not move the
  // position.
  EXPECT_EQ(stream.Read(buffer, 4), 0) << "at the end";
  EXPECT_EQ(stream.Position(), 10);
  stream.SetPosition(6);
  EXPECT_EQ(stream.Read(buffer, 10), 4) << "4 left";
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(stream.Position(), 10);
  // SetPosition accepts a position past the size; the read returns 0 and leaves the position at
  // 50.
  stream.SetPosition(50);
  EXPECT_EQ(stream.Read(buffer, 1), 0) << "beyond the size";
  EXPECT_EQ(stream.Position(), 50);
  // A negative position is accepted too, but both Read and Write then return 0.
  stream.SetPosition(-3);
  EXPECT_EQ(stream.Read(buffer, 1), 0) << "below 0";
  EXPECT_EQ(stream.Write("x", 1), 0) << "below 0";
  stream.SetPosition(2);
  EXPECT_EQ(stream.Read(buffer, 3), 3) << "moved back";
  EXPECT_EQ(std::string(buffer, 3), "234");
}

// A write at a position past the size extends the stream so that the written byte lands at that
// position: writing 1 byte at 100 gives size 101.
TEST(MemoryStream, WriteBeyondTheSizeExtendsIt) {
  TMemoryStream stream;
  stream.Write("ab", 2);
  stream.SetPosition(100);
  EXPECT_EQ(stream.Write("z", 1), 1);
  EXPECT_EQ(stream.Size(), 101);
  EXPECT_EQ(static_cast<const char*>(stream.Memory())[100], 'z');
}

TEST(MemoryStream, SeekOrigins) {
  TMemoryStream stream;
  stream.Write("0123456789", 10);
  EXPECT_EQ(stream.Seek32(3, soFromBeginning), 3);
  // From 3, moving 4 gives 7; from the end of 10, moving -2 gives 8.
  EXPECT_EQ(stream.Seek32(4, soFromCurrent), 7);
  EXPECT_EQ(stream.Seek32(-2, soFromEnd), 8);
  // From 8, moving -20 gives -12; a result that fits in 32 bits is returned without a range check.
  EXPECT_EQ(stream.Seek64(-20, soFromCurrent), -12) << "no range check within 32 bits";
  EXPECT_EQ(stream.Seek64(5, soFromBeginning), 5) << "64-bit bridge";
}

// The 64-bit bridge throws EStreamError for any position or size that does not fit in a signed
// 32-bit value.
TEST(MemoryStream, SixtyFourBitSeekOutsideThirtyTwoBitsRaises) {
  TMemoryStream stream;
  EXPECT_THROW(stream.Seek64(int64_t(INT32_MAX) + 1, soFromBeginning), EStreamError);
  EXPECT_THROW(stream.Seek64(int64_t(INT32_MIN) - 1, soFromBeginning), EStreamError);
  EXPECT_THROW(stream.SetSize64(int64_t(1) << 31), EStreamError);
}

TEST(MemoryStream, GetSizeKeepsThePosition) {
  TMemoryStream stream;
  stream.Write("0123456789", 10);
  stream.SetPosition(4);
  EXPECT_EQ(stream.Size(), 10);
  EXPECT_EQ(stream.Position(), 4);
}

TEST(MemoryStream, SetSizeMovesAPositionPastTheNewEnd) {
  struct Row {
    int32_t position, new_size, expected_position;
  };
  // Shrinking to 5 pulls a position of 9 back to 5 but leaves 3 alone; growing to 20000 keeps the
  // position and makes the capacity at least the new size.
  const Row rows[] = {{9, 5, 5}, {3, 5, 3}, {3, 20000, 3}};
  for (const Row& row : rows) {
    TMemoryStream stream;
    stream.Write("0123456789", 10);
    stream.SetPosition(row.position);
    stream.SetSize32(row.new_size);
    EXPECT_EQ(stream.Size(), row.new_size) << "new size " << row.new_size;
    EXPECT_EQ(stream.Position(), row.expected_position) << "new size " << row.new_size;
    EXPECT_GE(stream.Capacity(), row.new_size);
  }
}

// A capacity equal to the size is taken as given; 11 is rounded up to the 8192 step.
TEST(MemoryStream, CapacityIsNotRoundedWhenItEqualsTheSize) {
  TMemoryStream stream;
  stream.Write("0123456789", 10);
  stream.SetCapacity(10);
  EXPECT_EQ(stream.Capacity(), 10);
  stream.SetCapacity(11);
  EXPECT_EQ(stream.Capacity(), 8192);
}

TEST(MemoryStream, AnImpossibleCapacityRaises) {
  TMemoryStream stream;
  // Rounding INT32_MAX up to the next 8192 step would go past the 32-bit range, so it throws
  // instead.
  EXPECT_THROW(stream.SetCapacity(INT32_MAX), EStreamError) << "rounding would overflow";
  stream.SetPosition(INT32_MAX);
  // The write would end at INT32_MAX + 2, past 2^31 - 1, so it throws rather than returning 0.
  EXPECT_THROW(stream.Write("ab", 2), EStreamError) << "end past 2^31 - 1";
}

// A stream that gives a body to neither seek.
class SeeklessStream : public TStream {};

// A TStream that overrides neither seek throws from both seeks, and Read and Write throw as well.
TEST(Stream, NeitherSeekRaises) {
  SeeklessStream stream;
  EXPECT_THROW(stream.Seek64(0, soFromBeginning), EStreamError);
  EXPECT_THROW(stream.Seek32(0, soFromBeginning), EStreamError);
  char byte;
  EXPECT_THROW(stream.Read(&byte, 1), EStreamError);
  EXPECT_THROW(stream.Write(&byte, 1), EStreamError);
}

// Each test gets its own fresh temporary folder, so file names can repeat across tests.
class FileStreamTest : public ::testing::Test {
 protected:
  std::wstring Path(const wchar_t* name) { return dir_.File(name); }
  systest::TempDir dir_;
};

TEST_F(FileStreamTest, CreateWriteReadAndSize) {
  std::wstring path = Path(L"a.bin");
  {
    TFileStream stream(path, fmCreate);
    EXPECT_EQ(stream.Write("hello world", 11), 11);
    EXPECT_EQ(stream.FileName(), path);
  }
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  stream.SetPosition(6);
  EXPECT_EQ(stream.Size(), 11);
  EXPECT_EQ(stream.Position(), 6) << "GetSize keeps the position";
  char buffer[16] = {};
  EXPECT_EQ(stream.Read(buffer, 16), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(stream.Read(buffer, 16), 0) << "at the end";
  // The stream was opened read-only, so the write fails; it reports 0 rather than throwing.
  EXPECT_EQ(stream.Write("x", 1), 0) << "a failed write counts 0 and does not raise";
}

TEST_F(FileStreamTest, OpenFailuresRaise) {
  EXPECT_THROW(TFileStream(Path(L"missing.bin"), fmOpenRead), EStreamError);
  std::wstring path = Path(L"b.bin");
  { TFileStream created(path, fmCreate); }
  // Access bits of 3 are not a valid access mode, and a sharing nibble of 0x50 is above the
  // largest one accepted.
  EXPECT_THROW(TFileStream(path, 3), EStreamError) << "access bits 3";
  EXPECT_THROW(TFileStream(path, 0x50), EStreamError) << "sharing nibble above 0x40";
  // An exclusive holder makes any later open fail, even one that shares everything.
  TFileStream exclusive(path, fmOpenReadWrite | fmShareExclusive);
  EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone), EStreamError)
      << "sharing conflict";
}

TEST_F(FileStreamTest, SharedReadersCoexist) {
  std::wstring path = Path(L"c.bin");
  { TFileStream created(path, fmCreate); }
  TFileStream first(path, fmOpenRead | fmShareDenyNone);
  EXPECT_NO_THROW(TFileStream(path, fmOpenRead | fmShareDenyNone));
}

TEST_F(FileStreamTest, SixtyFourBitSizeAndSeek) {
  std::wstring path = Path(L"d.bin");
  TFileStream stream(path, fmCreate);
  const int64_t five_gib = int64_t(5) << 30;
  // The size is set past 4 GiB, and a write at five_gib followed by a seek of -3 from the end
  // lands back on five_gib. SetSize32 then truncates the file to 7 bytes.
  stream.SetSize64(five_gib + 3);
  EXPECT_EQ(stream.Size(), five_gib + 3);
  EXPECT_EQ(stream.Seek64(five_gib, soFromBeginning), five_gib);
  EXPECT_EQ(stream.Write("xyz", 3), 3);
  EXPECT_EQ(stream.Seek64(-3, soFromEnd), five_gib);
  char buffer[3] = {};
  EXPECT_EQ(stream.Read(buffer, 3), 3);
  EXPECT_EQ(std::string(buffer, 3), "xyz");
  stream.SetSize32(7);
  EXPECT_EQ(stream.Size(), 7) << "truncated";
}

// Six folders, "\\name\\name...", more than MAX_PATH characters together.
std::wstring LongFolders() {
  std::wstring folders;
  // Each part is 53 characters, so the six parts give 318, already more than MAX_PATH before the
  // temporary folder is added.
  for (int i = 0; i < 6; ++i) folders += L"\\a folder with a name long enough to need six of them";
  return folders;
}

// Files in folders whose names the ANSI code page cannot hold, and under paths longer than
// MAX_PATH, are created, written and read again. (Wine takes long paths without the
// extended-length prefix too; Windows does not, see ExtendedLengthPath below.)
TEST_F(FileStreamTest, AnyFolderNameAndLength) {
  const std::wstring folders[] = {L"\\패치 폴더 📦", LongFolders()};
  for (const std::wstring& folder : folders) {
    std::wstring path = dir_.path();
    // start 1 skips the leading backslash; end is the next backslash or the end of the string.
    // Each level is created through ExtendedLengthPath, which lets the long folders exist.
    for (size_t start = 1, end; start < folder.size(); start = end + 1) {
      end = std::min(folder.find(L'\\', start), folder.size());
      path += L"\\" + folder.substr(start, end - start);
      ASSERT_EQ(systest::CreateFolder(ExtendedLengthPath(path)), "");
    }
    path += L"\\补丁.bin";
    SCOPED_TRACE(std::to_string(path.size()) + " characters");
    { EXPECT_EQ(TFileStream(path, fmCreate).Write("patch", 5), 5); }
    TFileStream stream(path, fmOpenRead | fmShareDenyNone);
    char read[8] = {};
    EXPECT_EQ(stream.Read(read, sizeof read), 5);
    EXPECT_STREQ(read, "patch");
  }
}

TEST(ExtendedLengthPath, LongPathsGetThePrefix) {
  const std::wstring long_part = LongFolders();
  // A relative path shorter than MAX_PATH whose full form, in the current folder, is not.
  const std::wstring relative = long_part.substr(1, 257) + L"x";
  wchar_t current[MAX_PATH];
  // The string takes the length that GetCurrentDirectoryW reports as copied.
  std::wstring current_folder(current, GetCurrentDirectoryW(MAX_PATH, current));
  ASSERT_FALSE(current_folder.empty());
  // The trailing backslash makes the expected full path a plain concatenation with the relative
  // path.
  if (current_folder.back() != L'\\') current_folder += L'\\';
  struct Row {
    std::wstring path;
    std::wstring expected;
  };
  // Rows in order: a short path is unchanged; long drive paths get the prefix; "." and ".." are
  // resolved; forward slashes become backslashes; a UNC path becomes UNC under the prefix; an
  // already prefixed path is unchanged; the relative path is resolved against the current folder.
  const Row rows[] = {
      {L"C:\\short\\file.bin", L"C:\\short\\file.bin"},
      {L"C:" + long_part + L"\\file.bin", L"\\\\?\\C:" + long_part + L"\\file.bin"},
      {L"C:" + long_part + L"\\.\\x\\..\\file.bin", L"\\\\?\\C:" + long_part + L"\\file.bin"},
      {L"C:/data" + long_part + L"/file.bin", L"\\\\?\\C:\\data" + long_part + L"\\file.bin"},
      {L"\\\\server\\share" + long_part, L"\\\\?\\UNC\\server\\share" + long_part},
      {L"\\\\?\\C:" + long_part, L"\\\\?\\C:" + long_part},
      {relative, L"\\\\?\\" + current_folder + relative},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExtendedLengthPath(row.path), row.expected);
  }
}

TEST_F(FileStreamTest, PositionWithLowPartAllOnes) {
  std::wstring path = Path(L"e.bin");
  TFileStream stream(path, fmCreate);
  // This position has all 32 low bits set and a high part of 1; both Seek64 and Position must
  // return it whole.
  const int64_t position = int64_t(0x1FFFFFFFF);
  EXPECT_EQ(stream.Seek64(position, soFromBeginning), position);
  EXPECT_EQ(stream.Position(), position);
}

}  // namespace
}  // namespace mendpak
