#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/options.h"
#include "engine/text_units.h"

namespace quorvelin {

inline constexpr char kCR = 13;
inline constexpr char kLF = 10;
inline constexpr char kVT = 11;
inline constexpr char kGS = 29;
inline constexpr int kNoChar = -1;

// State the conversion keeps between pieces of text.
struct ConvertState {
  int letztes = kNoChar;  // the value of the input unit processed last, kNoChar before the first
  std::uint64_t ergaenzt = 0;  // line breaks inserted
};

// The rules in force for a piece of text, derived from the options (rules_of).
struct ConvertRules {
  bool Zeilenvorschuebe = false;  // rule 1: CR before a bare LF
  std::uint64_t reclen = 0;       // rule 2: CR LF every reclen characters; 0 = off
  bool FileMakerCR = false;       // rule 3: VT becomes CR LF
  bool FileMakerWdh = false;      // rule 4: CR LF before GS
};

// Where converted bytes go. write() is called with large blocks only.
class ByteSink {
 public:
  ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;
  virtual ~ByteSink() = default;
  virtual void write(const char* data, std::size_t size) = 0;

 protected:
  ByteSink(ByteSink&&) = default;
  ByteSink& operator=(ByteSink&&) = default;
};

// A sink that keeps what it is given in memory.
class StringSink final : public ByteSink {
 public:
  void write(const char* data, std::size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

// A fixed buffer in front of a sink: small appends are copied, full buffers are passed on.
class OutBuffer {
 public:
  OutBuffer(ByteSink& sink, char* storage, std::size_t capacity)
      : sink_(sink), data_(storage), capacity_(capacity) {}

  void put(const char* p, std::size_t n) {
    if (n <= capacity_ - size_) {
      std::memcpy(data_ + size_, p, n);
      size_ += n;
    } else {
      put_slow(p, n);
    }
  }
  void put(char c) {
    if (size_ == capacity_) flush();
    data_[size_++] = c;
  }
  // The bytes followed by a line end of kEnd bytes.
  template <std::size_t kEnd>
  void put_line(const char* p, std::size_t n, const char (&line_end)[kEnd]) {
    if (n + kEnd <= capacity_ - size_) {
      std::memcpy(data_ + size_, p, n);
      std::memcpy(data_ + size_ + n, line_end, kEnd);
      size_ += n + kEnd;
    } else {
      put(p, n);
      put(line_end, kEnd);
    }
  }
  void flush();

 private:
  void put_slow(const char* p, std::size_t n);

  ByteSink& sink_;
  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

// How much output may still come: the number of LFs it may hold. Output that would follow the
// last of them is not written.
struct LineLimit {
  std::uint64_t lfs_left = 0;
};

// Converts one piece of text that may arrive in several parts, unit by unit of the text's
// encoding (Text: ByteUnits, Utf8Units or a Utf16Units). Positions for the record length count
// characters from the start of the piece, a surrogate pair or a valid UTF-8 sequence as one;
// letztes and ergaenzt carry across pieces. A piece ends with finish().
template <class Text>
class BasicPieceConverter {
 public:
  using Unit = typename Text::Unit;
  using View = std::basic_string_view<Unit>;

  explicit BasicPieceConverter(ConvertState& state) : state_(state) {}

  void begin(const ConvertRules& rules) {
    rules_ = rules;
    position_ = 0;
    pending_high_ = false;
    held_size_ = 0;
  }
  void feed(View units, OutBuffer& out);
  // As feed(), but within the limit: after the LF that uses it up nothing more is written. False
  // when it stopped because more output would have followed; the rest of the units is dropped.
  bool feed(View units, OutBuffer& out, LineLimit& limit);
  // Ends the current piece. In UTF-8 with a record length, the bytes of a sequence that the last
  // part left open are written now, each a character of its own, since the piece's end broke
  // the sequence off. Nothing to do for the other encodings.
  void finish(OutBuffer& out);
  bool finish(OutBuffer& out, LineLimit& limit);
  // Characters of the current piece consumed so far (code units while the record length is off).
  [[nodiscard]] std::uint64_t position() const { return position_; }
  // True when the converted text of the current piece ends with an LF, given that the piece is not
  // empty.
  [[nodiscard]] bool ends_with_lf() const {
    return state_.letztes == kLF || (state_.letztes == kVT && rules_.FileMakerCR);
  }

 private:
  template <bool kLimited>
  bool feed_events(View units, OutBuffer& out, LineLimit* limit);
  void feed_missing_cr(View units, OutBuffer& out);
  // UTF-8 with a record length: characters are whole sequences.
  template <bool kLimited>
  bool feed_utf8(View units, OutBuffer& out, LineLimit* limit, bool end_of_piece);

  ConvertState& state_;
  ConvertRules rules_;
  std::uint64_t position_ = 0;
  bool pending_high_ = false;  // the last unit was a high surrogate that began a character
  // UTF-8: the bytes of a sequence that the last part left open, not written yet.
  unsigned char held_[4] = {};
  std::size_t held_size_ = 0;
};

using PieceConverter = BasicPieceConverter<ByteUnits>;
using Utf8PieceConverter = BasicPieceConverter<Utf8Units>;
using Utf16LePieceConverter = BasicPieceConverter<Utf16LeUnits>;
using Utf16BePieceConverter = BasicPieceConverter<Utf16BeUnits>;

extern template class BasicPieceConverter<ByteUnits>;
extern template class BasicPieceConverter<Utf8Units>;
extern template class BasicPieceConverter<Utf16LeUnits>;
extern template class BasicPieceConverter<Utf16BeUnits>;

// The rules the options call for. An invalid record length (0) with FixeLaenge checked turns
// rule 2 off.
ConvertRules rules_of(const Options& options);

// Converts a whole piece with the options' rules, counting into state.ergaenzt and updating
// state.letztes. For UTF-16 the piece and the result are the units' bytes in the file's byte
// order, without a byte order mark; a last odd byte is not part of the piece.
std::string convert_piece(ConvertState& state, const Options& options, std::string_view piece,
                          Encoding encoding = Encoding::Bytes);

// The status line while converting: "Arbeite... " + count + " <CR> ergänzt".
std::string working_message(std::uint64_t ergaenzt);

}  // namespace quorvelin
