// Seekable byte streams: the abstract stream and the memory stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "VexaBase.hpp"

namespace vexa {

// Raised when a stream cannot give or take the bytes asked for.
class EReadError : public Exception {
public:
  using Exception::Exception;
};
class EWriteError : public Exception {
public:
  using Exception::Exception;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;
  virtual int64_t Size() const = 0;
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t APosition) = 0;
  // Reads up to Count bytes; returns how many were read (0 at the end).
  virtual size_t Read(void* Buffer, size_t Count) = 0;
  // Writes Count bytes at the position; returns how many were written.
  virtual size_t Write(const void* Buffer, size_t Count) = 0;

  int64_t Seek(int64_t Offset, TSeekOrigin Origin);
  // Reads exactly Count bytes or throws EReadError ("Stream read error").
  void ReadBuffer(void* Buffer, size_t Count);
  // Writes exactly Count bytes or throws EWriteError ("Stream write error").
  void WriteBuffer(const void* Buffer, size_t Count);
  void WriteString(std::string_view Bytes) { WriteBuffer(Bytes.data(), Bytes.size()); }
  // Everything from the position to the end.
  std::string ReadRest();
  // Copies Count bytes (0: the whole source from its start) from Source; returns the count.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string Bytes) : data_(std::move(Bytes)) {}

  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const override { return pos_; }
  void SetPosition(int64_t APosition) override { pos_ = APosition < 0 ? 0 : APosition; }
  size_t Read(void* Buffer, size_t Count) override;
  size_t Write(const void* Buffer, size_t Count) override;

  void Clear() {
    data_.clear();
    pos_ = 0;
  }
  void SetSize(int64_t NewSize);
  // The whole content as a byte string.
  const std::string& DataString() const { return data_; }

private:
  std::string data_;
  int64_t pos_ = 0;
};

}  // namespace vexa
