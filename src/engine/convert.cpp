#include "engine/convert.h"

#include <algorithm>
#include <utility>

#include "engine/texts.h"

namespace quorvelin {

namespace {

// The line limit as the converters meet it: once the output holds every LF it may, nothing more
// is written and the piece stops there, incomplete. Without a limit it compiles away.
template <bool kLimited>
struct LimitGate {
  LineLimit* limit;
  bool complete = true;

  bool blocked() {
    if constexpr (kLimited) {
      if (limit->lfs_left == 0) complete = false;
      return !complete;
    } else {
      return false;
    }
  }
  void wrote_lf() {
    if constexpr (kLimited) --limit->lfs_left;
  }
};

// Writing units of the text's encoding into the byte buffer.
template <class Text>
struct Emit {
  using Unit = typename Text::Unit;
  static constexpr Unit kCr = Text::unit(13);
  static constexpr Unit kLf = Text::unit(10);
  static constexpr Unit kVt = Text::unit(11);
  static constexpr Unit kGs = Text::unit(29);

  static void units(OutBuffer& out, const Unit* p, std::size_t n) {
    out.put(reinterpret_cast<const char*>(p), n * sizeof(Unit));
  }
  static void unit(OutBuffer& out, Unit u) {
    if constexpr (sizeof(Unit) == 1) {
      out.put(u);
    } else {
      out.put(reinterpret_cast<const char*>(&u), sizeof u);
    }
  }
  static void crlf(OutBuffer& out) { out.put(Text::kCrLfBytes, sizeof Text::kCrLfBytes); }
  // The units followed by CR LF.
  static void line(OutBuffer& out, const Unit* p, std::size_t n) {
    out.put_line(reinterpret_cast<const char*>(p), n * sizeof(Unit), Text::kCrLfBytes);
  }
};

}  // namespace

void OutBuffer::flush() {
  if (size_ != 0) {
    sink_.write(data_, size_);
    size_ = 0;
  }
}

void OutBuffer::put_slow(const char* p, std::size_t n) {
  flush();
  if (n >= capacity_) {
    sink_.write(p, n);
  } else {
    std::memcpy(data_, p, n);
    size_ = n;
  }
}

// Only the missing-CR rule on: every line up to an LF is copied with its CR LF in one step.
template <class Text>
void BasicPieceConverter<Text>::feed_missing_cr(View units, OutBuffer& out) {
  using E = Emit<Text>;
  const Unit* p = units.data();
  const Unit* const end = p + units.size();
  int letztes = state_.letztes;
  std::uint64_t inserted = 0;
  for (;;) {
    const Unit* lf = Text::find(p, end, E::kLf);
    if (lf == end) {
      if (p != end) {
        E::units(out, p, static_cast<std::size_t>(end - p));
        letztes = Text::value(end[-1]);
      }
      break;
    }
    const auto run = static_cast<std::size_t>(lf - p);
    if (run != 0) letztes = Text::value(lf[-1]);
    if (letztes != kCR) {
      E::line(out, p, run);
      ++inserted;
    } else {
      E::units(out, p, run + 1);
    }
    letztes = kLF;
    p = lf + 1;
  }
  state_.letztes = letztes;
  state_.ergaenzt += inserted;
  position_ += units.size();
}

// Copies the units between events in blocks and applies the rules at the events only: the next
// LF, VT and GS (for the rules that are on; with a limit every LF) and the next record boundary.
// The next occurrence of each unit is searched once and kept until the conversion has passed it.
template <class Text>
template <bool kLimited>
bool BasicPieceConverter<Text>::feed_events(View units, OutBuffer& out, LineLimit* limit) {
  using E = Emit<Text>;
  const ConvertRules& o = rules_;
  const Unit* p = units.data();
  const Unit* const end = p + units.size();
  const std::uint64_t reclen = o.reclen;
  const Unit* next_lf = o.Zeilenvorschuebe || kLimited ? Text::find(p, end, E::kLf) : end;
  const Unit* next_vt = o.FileMakerCR ? Text::find(p, end, E::kVt) : end;
  const Unit* next_gs = o.FileMakerWdh ? Text::find(p, end, E::kGs) : end;
  int letztes = state_.letztes;
  std::uint64_t pos = position_;  // characters of the piece before p
  bool pending_high = pending_high_;
  std::uint64_t inserted = 0;
  // A break goes before every index k > 0 that is a multiple of reclen; this is the next one.
  constexpr std::uint64_t kNever = ~std::uint64_t{0};
  std::uint64_t boundary = kNever;
  if (reclen != 0) boundary = pos == 0 ? reclen : (pos + reclen - 1) / reclen * reclen;

  LimitGate<kLimited> gate{limit};

  for (;;) {
    const Unit* event = std::min({next_lf, next_vt, next_gs});
    if constexpr (Text::kSurrogates) {
      if (reclen != 0) {
        // Characters are counted one unit at a time: the low half of a pair begins none.
        const Unit* q = p;
        while (q != event) {
          const Unit u = *q;
          if (pending_high && Text::is_low(u)) {
            pending_high = false;
          } else {
            if (pos == boundary) break;
            ++pos;
            pending_high = Text::is_high(u);
          }
          ++q;
        }
        event = q;
      }
    } else {
      if (boundary - pos < static_cast<std::uint64_t>(event - p)) event = p + (boundary - pos);
    }
    if (event != p) {
      if (gate.blocked()) break;
      const auto run = static_cast<std::size_t>(event - p);
      E::units(out, p, run);
      if (!Text::kSurrogates || reclen == 0) pos += run;
      letztes = Text::value(event[-1]);
      p = event;
    }
    if (p == end) break;

    const Unit c = *p;
    if (c == E::kLf && o.Zeilenvorschuebe && letztes != kCR) {
      if (gate.blocked()) break;
      E::unit(out, E::kCr);
      ++inserted;
    }
    if (pos == boundary) {
      if (gate.blocked()) break;
      E::crlf(out);
      ++inserted;
      gate.wrote_lf();
      boundary += reclen;
    }
    bool keep = true;
    if (c == E::kVt && o.FileMakerCR) {
      // The VT itself is replaced by the line break.
      if (gate.blocked()) break;
      E::crlf(out);
      ++inserted;
      gate.wrote_lf();
      keep = false;
    }
    if (c == E::kGs && o.FileMakerWdh) {
      if (gate.blocked()) break;
      E::crlf(out);
      ++inserted;
      gate.wrote_lf();
    }
    if (keep) {
      if (gate.blocked()) break;
      E::unit(out, c);
      if (kLimited && c == E::kLf) gate.wrote_lf();
    }
    letztes = Text::value(c);
    ++pos;
    if constexpr (Text::kSurrogates) pending_high = Text::is_high(c);
    ++p;
    if (next_lf < p) next_lf = Text::find(p, end, E::kLf);
    if (next_vt < p) next_vt = Text::find(p, end, E::kVt);
    if (next_gs < p) next_gs = Text::find(p, end, E::kGs);
  }

  state_.letztes = letztes;
  state_.ergaenzt += inserted;
  position_ = pos;
  pending_high_ = pending_high;
  return gate.complete;
}

// Writes character by character: a valid sequence, or a single byte that begins none, is one
// character. A sequence still open at the end of a part is held back until the next part (or the
// end of the piece) shows whether it is complete.
template <class Text>
template <bool kLimited>
bool BasicPieceConverter<Text>::feed_utf8(View units, OutBuffer& out, LineLimit* limit,
                                          bool end_of_piece) {
  const ConvertRules& o = rules_;
  const std::uint64_t reclen = o.reclen;
  int letztes = state_.letztes;
  std::uint64_t pos = position_;  // characters of the piece written so far
  std::uint64_t boundary = pos == 0 ? reclen : (pos + reclen - 1) / reclen * reclen;
  std::uint64_t inserted = 0;
  LimitGate<kLimited> gate{limit};
  const auto record_break = [&] {
    if (pos != boundary) return true;
    if (gate.blocked()) return false;
    out.put(Text::kCrLfBytes, sizeof Text::kCrLfBytes);
    ++inserted;
    gate.wrote_lf();
    boundary += reclen;
    return true;
  };
  // A character of one byte, to which the rules apply.
  const auto put_byte = [&](unsigned char b) {
    const auto c = static_cast<char>(b);
    if (c == kLF && o.Zeilenvorschuebe && letztes != kCR) {
      if (gate.blocked()) return false;
      out.put(kCR);
      ++inserted;
    }
    if (!record_break()) return false;
    bool keep = true;
    if (c == kVT && o.FileMakerCR) {
      if (gate.blocked()) return false;
      out.put(Text::kCrLfBytes, sizeof Text::kCrLfBytes);
      ++inserted;
      gate.wrote_lf();
      keep = false;
    }
    if (c == kGS && o.FileMakerWdh) {
      if (gate.blocked()) return false;
      out.put(Text::kCrLfBytes, sizeof Text::kCrLfBytes);
      ++inserted;
      gate.wrote_lf();
    }
    if (keep) {
      if (gate.blocked()) return false;
      out.put(c);
      if (c == kLF) gate.wrote_lf();
    }
    letztes = b;
    ++pos;
    return true;
  };
  // A valid sequence of n bytes: one character.
  const auto put_sequence = [&](const unsigned char* bytes, std::size_t n) {
    if (!record_break() || gate.blocked()) return false;
    out.put(reinterpret_cast<const char*>(bytes), n);
    letztes = bytes[n - 1];
    ++pos;
    return true;
  };

  const auto* p = reinterpret_cast<const unsigned char*>(units.data());
  const unsigned char* const end = p + units.size();
  bool ok = true;
  // A sequence held from the previous part: complete it, or give it up.
  while (ok && held_size_ != 0) {
    const std::size_t need = utf8_length(held_[0]);
    if (p != end && utf8_fits(held_[0], held_size_, *p)) {
      held_[held_size_++] = *p++;
      if (held_size_ == need) {
        ok = put_sequence(held_, need);
        held_size_ = 0;
      }
      continue;
    }
    if (p == end && !end_of_piece) break;  // still open
    // Broken off: its bytes are characters of their own.
    for (std::size_t i = 0; ok && i < held_size_; ++i) ok = put_byte(held_[i]);
    held_size_ = 0;
  }
  while (ok && p != end) {
    const unsigned char b = *p;
    const std::size_t n = utf8_length(b);
    if (n <= 1) {
      ok = put_byte(b);
      ++p;
      continue;
    }
    std::size_t k = 1;
    while (k < n && p + k != end && utf8_fits(b, k, p[k])) ++k;
    if (k == n) {
      ok = put_sequence(p, n);
      p += n;
    } else if (p + k == end && !end_of_piece) {
      std::memcpy(held_, p, k);
      held_size_ = k;
      p = end;
    } else {
      // The lead byte alone; the bytes after it begin no sequence either.
      ok = put_byte(b);
      ++p;
    }
  }

  state_.letztes = letztes;
  state_.ergaenzt += inserted;
  position_ = pos;
  return gate.complete;
}

template <class Text>
void BasicPieceConverter<Text>::feed(View units, OutBuffer& out) {
  if (units.empty()) return;
  const ConvertRules& o = rules_;
  if constexpr (Text::kUtf8) {
    if (o.reclen != 0) {
      feed_utf8<false>(units, out, nullptr, false);
      return;
    }
  }
  if (o.Zeilenvorschuebe && o.reclen == 0 && !o.FileMakerCR && !o.FileMakerWdh) {
    feed_missing_cr(units, out);
    return;
  }
  feed_events<false>(units, out, nullptr);
}

template <class Text>
bool BasicPieceConverter<Text>::feed(View units, OutBuffer& out, LineLimit& limit) {
  if (units.empty()) return true;
  if constexpr (Text::kUtf8) {
    if (rules_.reclen != 0) return feed_utf8<true>(units, out, &limit, false);
  }
  return feed_events<true>(units, out, &limit);
}

template <class Text>
void BasicPieceConverter<Text>::finish(OutBuffer& out) {
  if constexpr (Text::kUtf8) {
    if (held_size_ != 0) feed_utf8<false>({}, out, nullptr, true);
  } else {
    (void)out;
  }
}

template <class Text>
bool BasicPieceConverter<Text>::finish(OutBuffer& out, LineLimit& limit) {
  if constexpr (Text::kUtf8) {
    if (held_size_ != 0) return feed_utf8<true>({}, out, &limit, true);
  } else {
    (void)out;
    (void)limit;
  }
  return true;
}

template class BasicPieceConverter<ByteUnits>;
template class BasicPieceConverter<Utf8Units>;
template class BasicPieceConverter<Utf16LeUnits>;
template class BasicPieceConverter<Utf16BeUnits>;

ConvertRules rules_of(const Options& options) {
  ConvertRules o;
  o.Zeilenvorschuebe = options.Zeilenvorschuebe;
  o.reclen = options.FixeLaenge ? options.Reclen : 0;
  o.FileMakerCR = options.FileMakerCR;
  o.FileMakerWdh = options.FileMakerWdh;
  return o;
}

namespace {

template <class Text>
std::string convert_as(ConvertState& state, const Options& options, std::string_view piece) {
  using Unit = typename Text::Unit;
  StringSink sink;
  sink.bytes.reserve(piece.size() + piece.size() / 8);
  char storage[4096];
  OutBuffer out(sink, storage, sizeof storage);
  BasicPieceConverter<Text> converter(state);
  converter.begin(rules_of(options));
  if constexpr (sizeof(Unit) == 1) {
    converter.feed(piece, out);
    converter.finish(out);
  } else {
    std::basic_string<Unit> units(piece.size() / sizeof(Unit), Unit{});
    std::memcpy(units.data(), piece.data(), units.size() * sizeof(Unit));
    converter.feed(units, out);
  }
  out.flush();
  return std::move(sink.bytes);
}

}  // namespace

std::string convert_piece(ConvertState& state, const Options& options, std::string_view piece,
                          Encoding encoding) {
  return with_units(encoding,
                    [&](auto units) { return convert_as<decltype(units)>(state, options, piece); });
}

std::string working_message(std::uint64_t ergaenzt) {
  return "Arbeite... " + count_text(ergaenzt) + " <CR> ergänzt";
}

}  // namespace quorvelin
