/*
 * Exact reads and writes, seeking and copying are built here on the virtual Read, Write, Size and
 * SetPosition, so they serve each stream that implements those. The memory stream keeps its bytes
 * in one string and a position that may lie past the end. Reading there gives nothing, while
 * writing there first enlarges the string.
 */
#include "VexaStreams.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexa {

int64_t TStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? Position() : Size();
  SetPosition(base + Offset);
  return Position();
}

void TStream::ReadBuffer(void* Buffer, size_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, size_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

std::string TStream::ReadRest() {
  std::string out;
  int64_t left = Size() - Position();
  if (left <= 0) return out;
  out.resize(static_cast<size_t>(left));
  // Read may give fewer bytes than Size promised, so the second resize drops the unread tail.
  out.resize(Read(out.data(), out.size()));
  return out;
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  // The buffer is capped near 1 MiB, so a large source goes through in pieces. If a piece fails,
  // the exception leaves the earlier ones already written.
  std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(Count, 1 << 20)) + 1);
  int64_t left = Count;
  while (left > 0) {
    size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    Source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    left -= static_cast<int64_t>(n);
  }
  return Count;
}

size_t TMemoryStream::Read(void* Buffer, size_t Count) {
  if (pos_ >= Size() || Count == 0) return 0;
  size_t n = std::min(Count, static_cast<size_t>(Size() - pos_));
  std::memcpy(Buffer, data_.data() + pos_, n);
  pos_ += static_cast<int64_t>(n);
  return n;
}

size_t TMemoryStream::Write(const void* Buffer, size_t Count) {
  if (Count == 0) return 0;
  size_t end = static_cast<size_t>(pos_) + Count;
  if (end > data_.size()) data_.resize(end);  // a gap past the end is filled with zeros
  std::memcpy(data_.data() + pos_, Buffer, Count);
  pos_ = static_cast<int64_t>(end);
  return Count;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
  // Shrinking pulls the position back to the new end; growing leaves it alone.
  if (pos_ > Size()) pos_ = Size();
}

}  // namespace vexa
