// The XML reader's tables: a hash under a key drawn once per run, and the
// namespace prefixes in scope (portable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tagclip::imaging {

// SipHash-1-3 under a key drawn once per run, so that no choice of names
// can make the tables' chains long, as the standard library's fixed-seed
// hash lets them be made.
struct KeyedHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    return static_cast<std::size_t>(Of(s));
  }
  static std::uint64_t Of(std::string_view s);
};

// A table by name; the names stay in the texts they were read from.
template <typename Value>
using NameMap = std::unordered_map<std::string_view, Value, KeyedHash>;

// The namespace prefixes in scope: every declaration in order, with the one
// it hides, and an open-addressed table of the innermost one of each prefix
// under the keyed hash, so that a prefix costs no allocation of its own.
class Bindings {
 public:
  std::size_t size() const { return list_.size(); }
  // The namespaces' text; a declaration's namespace is appended to it first.
  std::string& uris() { return uris_; }

  // Declares `prefix` for the namespace from `offset` of uris() to its end,
  // unless it was declared since there were `since`: then the first counts.
  void Declare(std::string_view prefix, std::size_t offset, std::size_t since);
  // Declares `prefix` for `uri`, a text that outlives the declaration (a
  // default of the document type's), without a copy of it.
  void DeclareKept(std::string_view prefix, std::string_view uri,
                   std::size_t since);

  // The namespace of `prefix`, empty when it has none; `index`, the number
  // of its declaration.
  std::string_view Find(std::string_view prefix, std::size_t& index) const;

  // Ends the declarations made since there were `declared`.
  void Unbind(std::size_t declared);

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  // A slot holds an entry's number and the high half of its hash, which
  // spares reading the entry and its name on most slots passed.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  static std::uint64_t Tagged(std::uint64_t hash, std::size_t index) {
    return (hash >> 32) << 32 | index;
  }
  static std::uint32_t Index(std::uint64_t slot) {
    return static_cast<std::uint32_t>(slot);
  }
  struct Entry {
    std::string_view prefix;
    std::uint64_t hash;
    // Its namespace: from `offset` of uris_ up to the next entry's, or,
    // when `kept`, that text.
    std::string_view kept;
    std::uint32_t offset;
    std::uint32_t outer;  // the entry it hides
    bool is_kept;
  };

  // Adds the entry, unless `prefix` was declared since there were `since`;
  // whether it did.
  bool Add(std::string_view prefix, std::size_t offset, std::string_view kept,
           bool is_kept, std::size_t since);

  // The slot of `prefix`, or the empty one where it would go.
  std::size_t Slot(std::string_view prefix, std::uint64_t hash) const;
  void Grow();

  std::vector<Entry> list_;
  std::vector<std::uint64_t> slots_;  // a power of two of them
  std::size_t used_ = 0;
  std::string uris_;
};

}  // namespace tagclip::imaging
