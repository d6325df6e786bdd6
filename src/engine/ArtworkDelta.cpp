/*
 * Records what differs between two artwork states and replays it in either direction. Both forms
 * of between collect pixel runs layer by layer, cut each site list down to its changed middle and
 * keep the settings of both sides; apply then goes through the same three parts. Nothing in apply
 * checks the state it is given, so it must equal the side the delta starts from: the before state
 * when forward, the after state when going back.
 */
#include "engine/ArtworkDelta.h"

#include <algorithm>
#include <cstring>

#include "engine/Dizor.h"

namespace vexelon {

namespace {
// Unchanged pixels between two changes up to this many are kept in one run: a run costs more
// than a few zero XORs.
constexpr size_t JOIN_GAP = 8;
// Unchanged stretches are skipped this many pixels at a time.
constexpr size_t SKIP_BLOCK = 64;
}  // namespace

ArtworkDelta ArtworkDelta::between(const ArtworkState& before, const ArtworkState& after) {
  ArtworkDelta d;
  for (uint32_t l = 0; l < ArtworkState::LAYER_COUNT; ++l) {
    d.addRuns(l, before.layers[l], after.layers[l]);
  }
  d._sites = listChange(before.sites, after.sites);
  d._originalSites = listChange(before.originalSites, after.originalSites);
  d._before = {before.mustSaveSitesBeforeChangingDensity, before.boundsType, before.render};
  d._after = {after.mustSaveSitesBeforeChangingDensity, after.boundsType, after.render};
  return d;
}

ArtworkDelta ArtworkDelta::between(const ArtworkState& before, const Dizor& now) {
  ArtworkDelta d;
  for (uint32_t l = 0; l < ArtworkState::LAYER_COUNT; ++l) {
    d.addRuns(l, before.layers[l], now.artworkLayer(static_cast<int>(l)).pixels());
  }
  // The lists and settings are small: taken whole.
  ArtworkState after = now.captureArtwork(false);
  d._sites = listChange(before.sites, after.sites);
  d._originalSites = listChange(before.originalSites, after.originalSites);
  d._before = {before.mustSaveSitesBeforeChangingDensity, before.boundsType, before.render};
  d._after = {after.mustSaveSitesBeforeChangingDensity, after.boundsType, after.render};
  return d;
}

void ArtworkDelta::addRuns(uint32_t layer, std::span<const uint32_t> before,
                           std::span<const uint32_t> after) {
  // Only the length both sides share is compared, so a layer that is empty on either side gives no
  // runs.
  const size_t n = std::min(before.size(), after.size());
  const uint32_t* a = before.data();
  const uint32_t* b = after.data();
  size_t i = 0;
  while (i < n) {
    // Whole unchanged blocks first: most of a layer is untouched by one edit.
    if (i + SKIP_BLOCK <= n && std::memcmp(a + i, b + i, SKIP_BLOCK * sizeof(uint32_t)) == 0) {
      i += SKIP_BLOCK;
      continue;
    }
    if (a[i] == b[i]) {
      ++i;
      continue;
    }
    // A run from i to the last change followed by no change within JOIN_GAP pixels.
    size_t end = i + 1;
    // Here end is one past the last change found and j is the pixel being looked at. With changes
    // at 10, 15 and 30, end goes from 11 to 16, the scan stops at j = 24, and the run covers 10 to
    // 15; the change at 30 starts a run of its own.
    size_t j = end;
    while (j < n && j - end < JOIN_GAP) {
      if (a[j] != b[j]) end = j + 1;
      ++j;
    }
    // The size is read before this run's values are pushed, which makes it the index of the first
    // of them.
    _runs.push_back({layer, i, end - i, _xors.size()});
    for (size_t k = i; k < end; ++k) _xors.push_back(a[k] ^ b[k]);
    i = end;
  }
}

ArtworkDelta::ListChange ArtworkDelta::listChange(const std::vector<Site>& before,
                                                  const std::vector<Site>& after) {
  size_t head = 0;
  const size_t shorter = std::min(before.size(), after.size());
  while (head < shorter && before[head] == after[head]) ++head;
  size_t tail = 0;
  // The tail may only use what the head left over, or an element would be counted twice. From [A,
  // A] to [A] the head is 1 and the tail 0, so at is 1, before holds one A and after is empty.
  while (tail < shorter - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    ++tail;
  }
  ListChange c;
  c.at = head;
  c.before.assign(before.begin() + static_cast<std::ptrdiff_t>(head),
                  before.end() - static_cast<std::ptrdiff_t>(tail));
  c.after.assign(after.begin() + static_cast<std::ptrdiff_t>(head),
                 after.end() - static_cast<std::ptrdiff_t>(tail));
  return c;
}

void ArtworkDelta::applyList(std::vector<Site>& list, const ListChange& change, bool forward) {
  const std::vector<Site>& from = forward ? change.before : change.after;
  const std::vector<Site>& to = forward ? change.after : change.before;
  const auto at = list.begin() + static_cast<std::ptrdiff_t>(change.at);
  list.erase(at, at + static_cast<std::ptrdiff_t>(from.size()));
  // The position is worked out again because erase invalidates the iterator at.
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(change.at), to.begin(), to.end());
}

void ArtworkDelta::apply(ArtworkState& state, bool forward) const {
  for (const Run& r : _runs) {
    uint32_t* p = state.layers[r.layer].data() + r.at;
    const uint32_t* x = _xors.data() + r.data;
    // XOR undoes itself, so pixels need no direction: 0x0F and 0x3C store 0x33, which turns each
    // into the other.
    for (size_t k = 0; k < r.length; ++k) p[k] ^= x[k];
  }
  applyList(state.sites, _sites, forward);
  applyList(state.originalSites, _originalSites, forward);
  const Scalars& s = forward ? _after : _before;
  state.mustSaveSitesBeforeChangingDensity = s.mustSave;
  state.boundsType = s.boundsType;
  state.render = s.render;
}

bool ArtworkDelta::empty() const {
  // The lists' at is not looked at, since for equal lists it is their length and not 0.
  return _runs.empty() && _sites.before.empty() && _sites.after.empty() &&
         _originalSites.before.empty() && _originalSites.after.empty() && _before == _after;
}

// Counts elements in use; capacity the vectors hold beyond that is not included.
size_t ArtworkDelta::bytes() const {
  return sizeof(*this) + _runs.size() * sizeof(Run) + _xors.size() * sizeof(uint32_t) +
         (_sites.before.size() + _sites.after.size() + _originalSites.before.size() +
          _originalSites.after.size()) *
             sizeof(Site);
}

}  // namespace vexelon
