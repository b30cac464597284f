#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvelin {

// A pattern for file names, built piece by piece: literal text, any text, a run of digits, one
// of some texts, an optional extension. Matching looks at every place a piece may end at once,
// so that it takes time in proportion to the name's length and the number of pieces, whatever
// the name.
class NamePattern {
 public:
  // The text as it stands.
  void literal(std::string_view text);
  // Any text, also none.
  void any();
  // From min to max digits 0-9.
  void digits(std::size_t min, std::size_t max);
  // One of the texts.
  void one_of(std::vector<std::string> texts);
  // Nothing, or "." followed by any text: the extension of a name that may have none.
  void extension();
  // The pieces of another pattern after these.
  void append(const NamePattern& other);

  // Whether the whole text matches.
  [[nodiscard]] bool matches(std::string_view text) const;

 private:
  enum class Kind { Literal, Any, Digits, OneOf, Extension };
  struct Piece {
    Kind kind = Kind::Literal;
    std::vector<std::string> texts;  // Literal: one; OneOf: each
    std::size_t min = 0;
    std::size_t max = 0;
  };
  std::vector<Piece> pieces_;
};

}  // namespace quorvelin
