/*
 * Builds a file-name pattern as a list of pieces and matches it by carrying a set of reachable end
 * positions through the pieces in order. Each piece turns the positions where the text so far can
 * end into the positions after it, so nothing backtracks. The name matches when the last set holds
 * its full length.
 */
#include "files/name_pattern.h"

#include <algorithm>
#include <utility>

namespace quorvelin {

void NamePattern::literal(std::string_view text) {
  if (text.empty()) return;
  // Neighbouring literals join into one piece, so matching tests one text instead of several.
  if (!pieces_.empty() && pieces_.back().kind == Kind::Literal) {
    pieces_.back().texts.front().append(text);
    return;
  }
  pieces_.push_back({Kind::Literal, {std::string(text)}, 0, 0});
}

void NamePattern::any() {
  pieces_.push_back({Kind::Any, {}, 0, 0});
}

void NamePattern::digits(std::size_t min, std::size_t max) {
  pieces_.push_back({Kind::Digits, {}, min, max});
}

void NamePattern::one_of(std::vector<std::string> texts) {
  pieces_.push_back({Kind::OneOf, std::move(texts), 0, 0});
}

void NamePattern::extension() {
  pieces_.push_back({Kind::Extension, {}, 0, 0});
}

void NamePattern::append(const NamePattern& other) {
  for (const Piece& piece : other.pieces_) {
    if (piece.kind == Kind::Literal) {
      literal(piece.texts.front());
    } else {
      pieces_.push_back(piece);
    }
  }
}

bool NamePattern::matches(std::string_view text) const {
  const std::size_t n = text.size();
  // at[p]: the pieces so far can match text[0, p).
  std::vector<char> at;
  at.reserve(n + 1);
  at.push_back(1);
  // Before any piece, only the empty start can match.
  at.resize(n + 1, 0);
  std::vector<char> next(n + 1, 0);
  for (const Piece& piece : pieces_) {
    std::fill(next.begin(), next.end(), 0);
    bool any_reached = false;
    for (std::size_t p = 0; p <= n; ++p) {
      if (at[p] == 0) continue;
      switch (piece.kind) {
        case Kind::Literal:
        case Kind::OneOf:
          for (const std::string& t : piece.texts) {
            if (text.substr(p).starts_with(t)) next[p + t.size()] = 1;
          }
          break;
        case Kind::Any:
          // Every place from here on; the places after are set already by an earlier start.
          std::fill(next.begin() + static_cast<std::ptrdiff_t>(p), next.end(), 1);
          any_reached = true;
          break;
        case Kind::Digits: {
          std::size_t count = 0;
          while (p + count < n && count < piece.max && text[p + count] >= '0' &&
                 text[p + count] <= '9') {
            ++count;
            // Every stop from min to max digits is an end: with min 2, max 4 and "12345" from 0,
            // positions 2, 3 and 4.
            if (count >= piece.min) next[p + count] = 1;
          }
          if (piece.min == 0) next[p] = 1;
          break;
        }
        case Kind::Extension:
          next[p] = 1;
          // A dot here makes every later position an end, since the extension may be any text.
          if (p < n && text[p] == '.') {
            std::fill(next.begin() + static_cast<std::ptrdiff_t>(p) + 1, next.end(), 1);
            any_reached = true;
          }
          break;
      }
      // After a fill reaching the end, later start positions can add nothing new.
      if (any_reached) break;
    }
    std::swap(at, next);
  }
  return at[n] != 0;
}

}  // namespace quorvelin
