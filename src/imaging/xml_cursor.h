// The XML reader's place in the text it reads, the document's or an
// entity's, and the markup read the same way everywhere: names, comments,
// processing instructions, character references (portable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "imaging/xml_text.h"

namespace tagclip::imaging {

// Every reading function answers false for a fault, or for the end of the
// text before the markup ended (OutOfText), which may be the end of what was
// read of the file.
class XmlCursor {
 public:
  explicit XmlCursor(std::string_view text) : s_(text) {}

  std::string_view text() const { return s_; }
  std::size_t at() const { return p_; }
  void MoveTo(std::size_t at) { p_ = at; }
  void Advance(std::size_t n) { p_ += n; }
  char Peek() const { return s_[p_]; }
  bool AtEnd() const { return p_ >= s_.size(); }
  template <std::size_t N>
  bool Starts(const char (&t)[N]) const {
    return s_.size() - p_ >= N - 1 && std::memcmp(&s_[p_], t, N - 1) == 0;
  }
  // Whether `keyword` and a blank follow.
  bool StartsKeyword(std::string_view keyword) const;

  // Entities' texts being read.
  int nested() const { return nested_; }
  // Whether the document's own text ran out before its markup ended.
  bool ran_out() const { return ran_out_; }
  // XML 1.1 lets references name control characters.
  void SetXml11(bool xml11) { xml11_ = xml11; }

  bool Fail() { return false; }
  // The end of the text: of the document, where it may be the end of what
  // was read; inside an entity's text, a fault.
  bool OutOfText() {
    if (nested_ == 0) ran_out_ = true;
    return false;
  }
  // Blanks skipped; whether there were any.
  bool SkipSpace();
  // At least one blank, or the fault of its absence.
  bool RequireSpace() {
    return SkipSpace() ? true : AtEnd() ? OutOfText() : Fail();
  }
  bool Name(std::string_view& out) { return Name(out, false); }
  // A name that may begin with any character of a name.
  bool NameChars(std::string_view& out) { return Name(out, true); }
  // The text up to `end`, and past it.
  bool Until(std::string_view end, std::string_view& body);
  bool Expect(char c);
  // A quoted literal, the quotes left out.
  bool Literal(std::string_view& body);

  // Reads on in `text` (an entity's) with `read`, then comes back.
  template <typename Read>
  bool InText(std::string_view text, Read read) {
    const std::string_view s = s_;
    const std::size_t p = p_;
    s_ = text;
    p_ = 0;
    ++nested_;
    const bool ok = read();
    --nested_;
    s_ = s;
    p_ = p;
    return ok;
  }

  // Whether a comment or a processing instruction starts here, and its
  // reading: the markup that may stand anywhere outside a tag.
  bool AtMisc() const { return Starts("<!--") || Starts("<?"); }
  bool Misc() { return Starts("<!--") ? Comment() : Pi(); }

  // A character reference after "&#": the character, valid in the
  // document's version of XML.
  bool CharacterReference(std::uint32_t& c);
  // A markup declaration at "<!", skipped up to its end outside quotes.
  bool SkipDeclaration() {
    p_ += 2;
    return SkipToDeclarationEnd();
  }
  // The rest of a markup declaration, skipped up to its end outside quotes.
  bool SkipToDeclarationEnd();

  // Control characters, which no document holds elsewhere, are let pass in
  // the document's own text from `from` to where the cursor is (Chromium
  // passes over them in some parts of the document type).
  void LetControlsPass(std::size_t from) {
    if (nested_ == 0 && p_ > from) controls_pass_.emplace_back(from, p_);
  }
  // Whether every control character of the document's text (a character
  // below a blank but tab and the line ends) stands where one may.
  bool ControlsWhereTheyPass() const;

 private:
  bool Name(std::string_view& out, bool any_first);
  bool Comment();
  bool Pi();

  std::string_view s_;
  std::size_t p_ = 0;
  int nested_ = 0;
  bool ran_out_ = false;
  bool xml11_ = false;
  std::vector<std::pair<std::size_t, std::size_t>> controls_pass_;
};

}  // namespace tagclip::imaging
