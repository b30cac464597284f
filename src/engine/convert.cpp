#include "engine/convert.h"

#include <algorithm>

#include "engine/session.h"
#include "engine/texts.h"

namespace quorvelin {

namespace {

const char* find_or_end(const char* p, const char* end, char c) {
  const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
  return hit != nullptr ? static_cast<const char*>(hit) : end;
}

int byte_value(char c) {
  return static_cast<unsigned char>(c);
}

class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& target) : target_(target) {}
  void write(const char* data, std::size_t size) override { target_.append(data, size); }

 private:
  std::string& target_;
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
void PieceConverter::feed_missing_cr(std::string_view bytes, OutBuffer& out) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  int letztes = state_.letztes;
  std::uint64_t inserted = 0;
  for (;;) {
    const char* lf = find_or_end(p, end, kLF);
    if (lf == end) {
      if (p != end) {
        out.put(p, static_cast<std::size_t>(end - p));
        letztes = byte_value(end[-1]);
      }
      break;
    }
    const auto run = static_cast<std::size_t>(lf - p);
    if (run != 0) letztes = byte_value(lf[-1]);
    if (letztes != kCR) {
      out.put_line(p, run);
      ++inserted;
    } else {
      out.put(p, run + 1);
    }
    letztes = kLF;
    p = lf + 1;
  }
  state_.letztes = letztes;
  state_.ergaenzt += inserted;
  position_ += bytes.size();
}

// Copies the bytes between events in blocks and applies the rules at the events only: the next
// LF, VT and GS (for the rules that are on) and the next record boundary. The next occurrence
// of each character is searched once and kept until the conversion has passed it.
void PieceConverter::feed(std::string_view bytes, OutBuffer& out) {
  if (bytes.empty()) return;
  const ConvertOptions& o = options_;
  if (o.Zeilenvorschuebe && o.reclen == 0 && !o.FileMakerCR && !o.FileMakerWdh) {
    feed_missing_cr(bytes, out);
    return;
  }

  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  const std::uint64_t reclen = o.reclen;
  const char* next_lf = o.Zeilenvorschuebe ? find_or_end(p, end, kLF) : end;
  const char* next_vt = o.FileMakerCR ? find_or_end(p, end, kVT) : end;
  const char* next_gs = o.FileMakerWdh ? find_or_end(p, end, kGS) : end;
  int letztes = state_.letztes;
  std::uint64_t pos = position_;  // characters of the piece before p
  std::uint64_t inserted = 0;
  // A break goes before every index k > 0 that is a multiple of reclen; this is the next one.
  constexpr std::uint64_t kNever = ~std::uint64_t{0};
  std::uint64_t boundary = kNever;
  if (reclen != 0) boundary = pos == 0 ? reclen : (pos + reclen - 1) / reclen * reclen;

  for (;;) {
    const char* event = std::min({next_lf, next_vt, next_gs});
    if (boundary - pos < static_cast<std::uint64_t>(event - p)) event = p + (boundary - pos);
    if (event != p) {
      const auto run = static_cast<std::size_t>(event - p);
      out.put(p, run);
      pos += run;
      letztes = byte_value(event[-1]);
      p = event;
    }
    if (p == end) break;

    const char c = *p;
    if (c == kLF && o.Zeilenvorschuebe && letztes != kCR) {
      out.put(kCR);
      ++inserted;
    }
    if (pos == boundary) {
      out.put_crlf();
      ++inserted;
      boundary += reclen;
    }
    bool keep = true;
    if (c == kVT && o.FileMakerCR) {
      // The VT itself is replaced by the line break.
      out.put_crlf();
      ++inserted;
      keep = false;
    }
    if (c == kGS && o.FileMakerWdh) {
      out.put_crlf();
      ++inserted;
    }
    if (keep) out.put(c);
    letztes = byte_value(c);
    ++pos;
    ++p;
    if (next_lf < p) next_lf = find_or_end(p, end, kLF);
    if (next_vt < p) next_vt = find_or_end(p, end, kVT);
    if (next_gs < p) next_gs = find_or_end(p, end, kGS);
  }

  state_.letztes = letztes;
  state_.ergaenzt += inserted;
  position_ = pos;
}

ConvertOptions options_from(const Session& session) {
  const WindowState& w = session.w;
  ConvertOptions o;
  o.Zeilenvorschuebe = w.Zeilenvorschuebe;
  o.reclen = w.FixeLaenge ? record_length(w.Reclen) : 0;
  o.FileMakerCR = w.FileMakerCR;
  o.FileMakerWdh = w.FileMakerWdh;
  return o;
}

std::string convert(Session& session, std::string_view zeichenkette) {
  std::string result;
  result.reserve(zeichenkette.size() + zeichenkette.size() / 8);
  StringSink sink(result);
  char storage[4096];
  OutBuffer out(sink, storage, sizeof storage);
  PieceConverter converter(session.conv);
  const std::uint64_t before = session.conv.ergaenzt;
  converter.begin(options_from(session));
  converter.feed(zeichenkette, out);
  out.flush();
  if (session.conv.ergaenzt != before) session.w.Meldung = working_message(session.conv.ergaenzt);
  return result;
}

std::string working_message(std::uint64_t ergaenzt) {
  return "Arbeite... " + count_text(ergaenzt) + " <CR> ergänzt";
}

}  // namespace quorvelin
