// The XML reader's keyed hash and namespace bindings (portable).
#include "imaging/xml_bindings.h"

#include <algorithm>
#include <array>
#include <random>

namespace tagclip::imaging {

std::uint64_t KeyedHash::Of(std::string_view s) {
  // Drawn on the first call and then fixed: the tables keep hashes made under it, so with a second
  // key their entries could not be found again.
  static const std::array<std::uint64_t, 2> key = [] {
    std::random_device random;
    auto draw = [&] {
      return std::uint64_t{random()} << 32 ^ std::uint64_t{random()};
    };
    return std::array<std::uint64_t, 2>{draw(), draw()};
  }();
  std::uint64_t v0 = key[0] ^ 0x736f6d6570736575,
                v1 = key[1] ^ 0x646f72616e646f6d,
                v2 = key[0] ^ 0x6c7967656e657261,
                v3 = key[1] ^ 0x7465646279746573;
  auto rotl = [](std::uint64_t x, int b) { return x << b | x >> (64 - b); };
  auto round = [&] {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  };
  auto block = [&](std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  };
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t m = 0;
    for (int k = 7; k >= 0; --k)
      m = m << 8 | static_cast<unsigned char>(s[i + k]);
    block(m);
  }
  // The last block holds the up to seven bytes left over, with the length's low byte on top: a
  // text of 11 bytes has one full block, then 3 bytes below the number 11.
  std::uint64_t last = std::uint64_t{s.size() & 0xFF} << 56;
  for (std::size_t k = 0; i + k < s.size(); ++k)
    last |= std::uint64_t{static_cast<unsigned char>(s[i + k])} << (8 * k);
  block(last);
  v2 ^= 0xFF;
  round(), round(), round();
  return v0 ^ v1 ^ v2 ^ v3;
}

void Bindings::Declare(std::string_view prefix, std::size_t offset,
                       std::size_t since) {
  // A refused declaration must take its appended text back, since Find lets the last entry's
  // namespace run to the end of uris_ and would include it.
  if (!Add(prefix, offset, {}, false, since)) uris_.resize(offset);
}

void Bindings::DeclareKept(std::string_view prefix, std::string_view uri,
                           std::size_t since) {
  // The end of uris_ serves as the offset though nothing was added there: it closes the entry
  // before, and Unbind then cuts nothing.
  Add(prefix, uris_.size(), uri, true, since);
}

bool Bindings::Add(std::string_view prefix, std::size_t offset,
                   std::string_view kept, bool is_kept, std::size_t since) {
  // At least half the slots stay empty, which is what ends the probing in Slot. With 16 slots the
  // ninth prefix makes the table grow.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  std::uint64_t hash = KeyedHash::Of(prefix);
  std::size_t slot = Slot(prefix, hash);
  std::uint32_t outer = slots_[slot] == kEmpty ? kNone : Index(slots_[slot]);
  if (outer != kNone && outer >= since) return false;
  list_.push_back(
      {prefix, hash, kept, static_cast<std::uint32_t>(offset), outer, is_kept});
  if (outer == kNone) ++used_;
  // The slot now names the new entry; a hidden one stays in list_, reached through `outer`.
  slots_[slot] = Tagged(hash, list_.size() - 1);
  return true;
}

std::string_view Bindings::Find(std::string_view prefix,
                                std::size_t& index) const {
  if (slots_.empty()) return {};
  std::uint64_t at = slots_[Slot(prefix, KeyedHash::Of(prefix))];
  if (at == kEmpty) return {};
  index = Index(at);
  if (list_[index].is_kept) return list_[index].kept;
  std::size_t end =
      index + 1 < list_.size() ? list_[index + 1].offset : uris_.size();
  return std::string_view(uris_).substr(list_[index].offset,
                                        end - list_[index].offset);
}

void Bindings::Unbind(std::size_t declared) {
  // Newest first, so the slot found belongs to the entry being ended. It is popped after the body
  // has run, since Slot still compares names through list_.
  for (; list_.size() > declared; list_.pop_back()) {
    const Entry& e = list_.back();
    std::size_t slot = Slot(e.prefix, e.hash);
    uris_.resize(e.offset);
    if (e.outer != kNone) {
      slots_[slot] = Tagged(e.hash, e.outer);
      continue;
    }
    // Emptied, with the entries after it that belong before it moved up
    // (deletion from a linearly probed table).
    std::size_t mask = slots_.size() - 1;
    // Say two entries with home 3 sit in slots 3 and 4, and 3 is emptied: the gap would hide the
    // one in 4. Its home does not lie after the gap, so it moves to 3 and slot 4 becomes the empty
    // one.
    for (std::size_t j = slot;;) {
      j = (j + 1) & mask;
      if (slots_[j] == kEmpty) break;
      std::size_t home = list_[Index(slots_[j])].hash & mask;
      bool stays =
          slot <= j ? slot < home && home <= j : slot < home || home <= j;
      if (stays) continue;
      slots_[slot] = slots_[j];
      slot = j;
    }
    slots_[slot] = kEmpty;
    --used_;
  }
}

std::size_t Bindings::Slot(std::string_view prefix, std::uint64_t hash) const {
  std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    std::uint64_t at = slots_[i];
    if (at == kEmpty ||
        ((at ^ hash) >> 32 == 0 && list_[Index(at)].prefix == prefix))
      return i;
  }
}
void Bindings::Grow() {
  std::vector<std::uint64_t> old(std::max<std::size_t>(16, 2 * slots_.size()),
                                 kEmpty);
  old.swap(slots_);
  // A slot holds the high half of a hash, while places come from its low bits, so each entry is
  // placed anew by the full hash in list_.
  for (std::uint64_t at : old) {
    if (at == kEmpty) continue;
    const Entry& e = list_[Index(at)];
    slots_[Slot(e.prefix, e.hash)] = at;
  }
}

}  // namespace tagclip::imaging
