// The XML reader's place in its text and the markup read the same way
// everywhere (portable).
#include "imaging/xml_cursor.h"

namespace tagclip::imaging {

bool XmlCursor::StartsKeyword(std::string_view keyword) const {
  return s_.substr(p_).starts_with(keyword) &&
         p_ + keyword.size() < s_.size() && IsXmlSpace(s_[p_ + keyword.size()]);
}

bool XmlCursor::ControlsWhereTheyPass() const {
  // One pass over the text that does not step back in the spans, so they must stand in text order;
  // each stops short of its end. Bytes of 0x80 and up are compared unsigned, or they could count
  // as controls.
  auto span = controls_pass_.begin();
  for (std::size_t i = 0; i < s_.size(); ++i) {
    if (static_cast<unsigned char>(s_[i]) >= 0x20 || IsXmlSpace(s_[i]))
      continue;
    while (span != controls_pass_.end() && span->second <= i) ++span;
    if (span == controls_pass_.end() || span->first > i) return false;
  }
  return true;
}

bool XmlCursor::SkipSpace() {
  const std::size_t from = p_;
  while (!AtEnd() && IsXmlSpace(s_[p_])) ++p_;
  return p_ > from;
}

bool XmlCursor::Name(std::string_view& out, bool any_first) {
  if (AtEnd()) return OutOfText();
  const std::size_t end = XmlNameEnd(s_, p_, any_first);
  if (end == p_) return Fail();
  // A name that touches the end may go on in what was not read, so it is not accepted. After a
  // name a caller can thus look at the next character without asking for the end, as Pi does.
  if (end >= s_.size()) return OutOfText();
  out = s_.substr(p_, end - p_);
  p_ = end;
  return true;
}

bool XmlCursor::Until(std::string_view end, std::string_view& body) {
  const std::size_t at = s_.find(end, p_);
  if (at == std::string_view::npos) return OutOfText();
  body = s_.substr(p_, at - p_);
  p_ = at + end.size();
  return true;
}

bool XmlCursor::Expect(char c) {
  if (AtEnd()) return OutOfText();
  if (s_[p_] != c) return Fail();
  ++p_;
  return true;
}

bool XmlCursor::Literal(std::string_view& body) {
  if (AtEnd()) return OutOfText();
  const char quote = s_[p_];
  if (quote != '"' && quote != '\'') return Fail();
  // The opening quote must be passed first, or Until would take it for the closing one.
  ++p_;
  return Until(std::string_view(&s_[p_ - 1], 1), body);
}

bool XmlCursor::Comment() {
  // The search starts past the opening's own hyphens, so they cannot serve as the closing ones.
  p_ += 4;
  // A double hyphen only at the end ("--->" has its first one before a
  // hyphen).
  const std::size_t at = s_.find("--", p_);
  if (at == std::string_view::npos || at + 2 >= s_.size()) return OutOfText();
  if (s_[at + 2] != '>') return Fail();
  p_ = at + 3;
  return true;
}

bool XmlCursor::Pi() {
  p_ += 2;
  // The target is compared whole and without regard to case, so XML and xMl are refused while
  // xml-stylesheet passes.
  std::string_view target;
  if (!Name(target)) return false;
  // The XML declaration only at the very start.
  if (target.size() == 3 && (target[0] | 0x20) == 'x' &&
      (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
    return Fail();
  // The target ends the instruction, or a blank follows it.
  if (!Starts("?>") && !IsXmlSpace(s_[p_])) return Fail();
  std::string_view body;
  return Until("?>", body);
}

bool XmlCursor::CharacterReference(std::uint32_t& c) {
  const bool hex = Starts("x");
  if (hex) ++p_;
  const std::size_t from = p_;
  c = 0;
  for (;; ++p_) {
    if (AtEnd()) return OutOfText();
    const char d = s_[p_];
    const int v = d >= '0' && d <= '9' ? d - '0'
                  : hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f'
                      ? (d | 0x20) - 'a' + 10
                      : -1;
    if (v < 0) break;
    // Eight digits keep the sum within 32 bits, FFFFFFFF at most; leading zeros count toward the
    // eight.
    if (p_ - from >= 8) return Fail();
    c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
  }
  if (p_ == from || !Expect(';')) return AtEnd() ? OutOfText() : Fail();
  // XML 1.1 admits the controls from 1 to 0x1F; zero, surrogates and numbers past 0x10FFFF are
  // refused in both versions.
  const bool control = c < 0x20 && c != 0x9 && c != 0xA && c != 0xD;
  if (c == 0 || (control && !xml11_) || c == 0xFFFE || c == 0xFFFF ||
      c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return Fail();
  return true;
}

bool XmlCursor::SkipToDeclarationEnd() {
  for (;;) {
    if (AtEnd()) return OutOfText();
    const char c = s_[p_];
    if (c == '>') {
      ++p_;
      return true;
    }
    // A '>' inside quotes does not end the declaration, so a literal is passed as a whole; one
    // left open runs out of text.
    if (c == '"' || c == '\'') {
      std::string_view literal;
      if (!Literal(literal)) return false;
    } else {
      ++p_;
    }
  }
}

}  // namespace tagclip::imaging
