// The sweep-line Delaunay triangulation of the engine's sites.
//
// S. Fortune, "A sweepline algorithm for Voronoi diagrams", Algorithmica 2 (1987) 153-174.
// Only the triangles are produced: one per arc that leaves the beach line. Event keys are whole
// numbers; they decide which triangles come out for nearly co-circular sites, so they are kept
// as they are.

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "engine/Dizor.h"

namespace vexelon {
namespace {

// Bisectors of collinear sites have exactly equal slopes: d is 0. For three sites not on one
// line, less than 2^15 pixels apart, |d| is a non-zero integer cross product over a product of
// two coordinate differences, so at least 2^-30 (about 9.3e-10).
constexpr double PARALLEL_EPSILON = 1e-10;

// Event keys live in 32 bits. A circle through three nearly collinear sites of a large picture
// can lie beyond that; such keys saturate and sort after every other event.
int32_t toKey(double v) {
  constexpr double lo = std::numeric_limits<int32_t>::min();
  constexpr double hi = std::numeric_limits<int32_t>::max();
  if (std::isnan(v)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(v, lo, hi));
}

inline bool siteBefore(const Site* s1, const Site* s2) {
  return s1->y < s2->y || (s1->y == s2->y && s1->x < s2->x);
}

// The site on the left of a half-edge on the beach line.
Site* leftSite(const HEdge* he, Site* bottom) {
  if (he->edge == nullptr) return bottom;
  return he->lr == 0 ? he->edge->sleft : he->edge->sright;
}

// The site on the right of a half-edge; the bottom site right of the left end.
Site* rightSite(const HEdge* he, Site* bottom) {
  if (he->edge == nullptr) return bottom;
  return he->lr == 0 ? he->edge->sright : he->edge->sleft;
}

void linkRightOf(HEdge* lb, HEdge* he) {
  he->left = lb;
  he->right = lb->right;
  lb->right->left = he;
  lb->right = he;
}

// The walks call this for every half-edge they pass; kept inline there.
inline bool leftOf(const HEdge* he, const Site* p) {
  const Edge* e = he->edge;
  const Site* t = e->sright;
  const bool r = p->x > t->x;
  if (r && he->lr == 0) return true;
  if (!r && he->lr == 1) return false;
  bool above;
  if (e->a == 1) {
    const int32_t dxp = p->x - t->x;
    const int32_t dyp = p->y - t->y;
    bool fast = false;
    if ((!r && e->b < 0) || (r && e->b >= 0)) {
      above = dyp >= e->b * dxp;
      fast = above;
    } else {
      above = p->x + p->y * e->b > e->c;
      if (e->b < 0) above = !above;
      if (!above) fast = true;
    }
    if (!fast) {
      const int32_t dxs = t->x - e->sleft->x;
      const double sq = static_cast<double>(dxp) * dxp - static_cast<double>(dyp) * dyp;
      above = e->b * sq < static_cast<double>(dxs) * dyp *
                              (1 + (static_cast<double>(dxp) / dxs) * 2 + e->b * e->b);
      if (e->b < 0) above = !above;
    }
  } else {
    const auto yl = static_cast<int64_t>(e->c - e->a * p->x);
    const int64_t t1 = p->y - yl;
    const int64_t t2 = p->x - t->x;
    const int64_t t3 = yl - t->y;
    above = t1 * t1 > t2 * t2 + t3 * t3;
  }
  return he->lr == 0 ? above : !above;
}

// The half-edge just left of p, found the plain way.
HEdge* walkFromLeftEnd(HEdge* leftEnd, const HEdge* rightEnd, const Site* p) {
  HEdge* lbnd = leftEnd;
  for (HEdge* nb = lbnd->right; nb != rightEnd && leftOf(nb, p); nb = nb->right) lbnd = nb;
  return lbnd;
}

}  // namespace

int Dizor::sitesSortFunc(const Site* s1, const Site* s2) {
  if (siteBefore(s1, s2)) return -1;
  if (siteBefore(s2, s1)) return 1;
  return 0;
}

Edge* Dizor::bisect(Site* s1, Site* s2) {
  Edge* e = _edgePool.take();
  e->sleft = s1;
  e->sright = s2;
  const int32_t dx = s2->x - s1->x;
  const int32_t dy = s2->y - s1->y;
  // The exact half: halving by a shift drops the half of an odd sum and moves the line off the
  // true bisector, enough to make neighbouring triangles overlap in large site sets.
  const double ddx = dx;
  const double ddy = dy;
  const double k = s1->x * ddx + s1->y * ddy + (ddx * ddx + ddy * ddy) / 2;
  if (std::abs(dx) > std::abs(dy)) {
    e->a = 1;
    e->b = ddy / ddx;
    e->c = k / ddx;
  } else {
    e->a = ddx / ddy;
    e->b = 1;
    e->c = k / ddy;
  }
  _edges.push_back(e);
  return e;
}

HEdge* Dizor::takeHEdge() {
  HEdge* he = _hedgePool.take();
  *he = HEdge{};
  return he;
}

HEdge* Dizor::useHEdge(Edge* edge, int lr) {
  HEdge* he = takeHEdge();
  he->edge = edge;
  he->lr = lr;
  _hedges.push_back(he);
  return he;
}

int Dizor::isLeftOf(const HEdge* he, const Site* p) {
  return leftOf(he, p) ? 1 : 0;
}

void Dizor::intersect(const Site* s, HEdge* h1, HEdge* h2) {
  const Edge* e1 = h1->edge;
  const Edge* e2 = h2->edge;
  if (e1 == nullptr || e2 == nullptr || e1->sright == e2->sright) return;
  const double d = e1->a * e2->b - e1->b * e2->a;
  if (-PARALLEL_EPSILON < d && d < PARALLEL_EPSILON) return;
  const double xv = (e1->c * e2->b - e2->c * e1->b) / d;
  const double yv = (e2->c * e1->a - e1->c * e2->a) / d;
  const HEdge* h = h2;
  const Edge* e = e2;
  if (siteBefore(e1->sright, e2->sright)) {
    h = h1;
    e = e1;
  }
  const bool r = xv >= e->sright->x;
  if ((r && h->lr == 0) || (!r && h->lr == 1)) return;
  heapRemove(h1);
  int32_t ix = toKey(xv);
  // A real key equal to the "not queued" marker would make a queued half-edge look idle: it
  // would never be unlinked and would corrupt its bucket.
  if (ix == HEdge::NOT_QUEUED) ix = HEdge::NOT_QUEUED - 1;
  h1->ix = ix;
  const double dx = xv - s->x;
  const double dy = std::trunc(yv - s->y);
  h1->iy = toKey(yv + std::sqrt(dx * dx + dy * dy));
  heapInsert(h1);
}

// The queue's order is (iy, ix), the newest first among equal keys. Any bucketing that never
// puts a smaller key in a later bucket gives the same minimum; buckets over both keys, about two
// per site, keep the chains short where one bucket per few rows held dozens of events a row.
int Dizor::heapBucket(int32_t iy, int32_t ix) const {
  int64_t key;
  if (iy < 0) {
    key = 0;
  } else if (iy >= _h) {
    key = static_cast<int64_t>(_h) * _w + 1;
  } else {
    key = 1 + static_cast<int64_t>(iy) * _w + std::clamp(ix, 0, _w - 1);
  }
  const auto v = static_cast<int64_t>(static_cast<double>(key) * _heapScale);
  return static_cast<int>(std::min<int64_t>(v, _heapHashSize - 1));
}

void Dizor::heapInsert(HEdge* he) {
  const int bucket = heapBucket(he->iy, he->ix);
  if (bucket < _heapMinBucket) _heapMinBucket = bucket;
  HEdge** link = &_heapHash[static_cast<size_t>(bucket)];
  for (HEdge* nx = *link;
       nx != nullptr && (nx->iy < he->iy || (nx->iy == he->iy && nx->ix < he->ix)); nx = nx->next) {
    link = &nx->next;
  }
  he->next = *link;
  *link = he;
  _heapFilled[static_cast<size_t>(bucket) >> 6] |= uint64_t{1} << (bucket & 63);
  ++_heapCnt;
}

void Dizor::heapRemove(HEdge* he) {
  if (he->ix == HEdge::NOT_QUEUED) return;
  const int bucket = heapBucket(he->iy, he->ix);
  HEdge** link = &_heapHash[static_cast<size_t>(bucket)];
  while (*link != he) {
    assert(*link != nullptr && "a queued half-edge is missing from its bucket");
    if (*link == nullptr) return;
    link = &(*link)->next;
  }
  *link = he->next;
  if (_heapHash[static_cast<size_t>(bucket)] == nullptr) heapEmptied(bucket);
  --_heapCnt;
  he->ix = HEdge::NOT_QUEUED;
  he->next = nullptr;
}

void Dizor::heapEmptied(int bucket) {
  _heapFilled[static_cast<size_t>(bucket) >> 6] &= ~(uint64_t{1} << (bucket & 63));
}

// The minimum pointer moves back whenever an event lands between the sweep and the next event,
// about every third insertion; the bit per bucket lets it skip 64 empty buckets at a time.
HEdge* Dizor::heapMin() {
  const int last = _heapHashSize - 1;
  if (_heapMinBucket < last && _heapHash[static_cast<size_t>(_heapMinBucket)] == nullptr) {
    size_t word = static_cast<size_t>(_heapMinBucket) >> 6;
    uint64_t bits = _heapFilled[word] & (~uint64_t{0} << (_heapMinBucket & 63));
    while (bits == 0 && ++word < _heapFilled.size()) bits = _heapFilled[word];
    _heapMinBucket =
        bits == 0 ? last : std::min(last, static_cast<int>(word * 64) + std::countr_zero(bits));
  }
  return _heapHash[static_cast<size_t>(_heapMinBucket)];
}

void Dizor::emitTriangle(Site* a, Site* b, Site* c) {
  Triangle* t = _trianglePool.take();
  t->sa = a;
  t->sb = b;
  t->sc = c;
  _triangles.push_back(t);
  t->tpath.data = {static_cast<double>(a->x), static_cast<double>(a->y), static_cast<double>(b->x),
                   static_cast<double>(b->y), static_cast<double>(c->x), static_cast<double>(c->y)};
  _gdata.emplace_back(&t->solidFill);
  _gdata.emplace_back(&t->tpath);
}

// The colours are looked up once the sweep is done: a triangle's four pixels lie on up to four
// rows of a colour buffer larger than the cache, and in one pass the rows of the triangles a
// few ahead can be fetched while this one is read.
void Dizor::colourTriangles() {
  // Sites lie in the picture, so every coordinate is non-negative and integer division is the
  // truncation of the real quotient.
  const uint32_t* buff = _colorBuff.data();
  const auto w = static_cast<size_t>(_w);
  const auto index = [w](int32_t x, int32_t y) {
    return static_cast<size_t>(y) * w + static_cast<size_t>(x);
  };
  const auto mid = [&](const Triangle* t) {
    return index((t->sa->x + t->sb->x + t->sc->x) / 3, (t->sa->y + t->sb->y + t->sc->y) / 3);
  };
  const auto side = [&](const Site* a, const Site* b) {
    return index((a->x + b->x) / 2, (a->y + b->y) / 2);
  };
  // The corners' records first, then, once they are in, the pixels they point at.
  constexpr size_t AHEAD = 8;  // about one cache miss's worth of triangles
  const size_t n = _triangles.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 2 * AHEAD < n) {
      const Triangle* f = _triangles[i + 2 * AHEAD];
      __builtin_prefetch(f->sa);
      __builtin_prefetch(f->sb);
      __builtin_prefetch(f->sc);
    }
    if (i + AHEAD < n) {
      const Triangle* f = _triangles[i + AHEAD];
      __builtin_prefetch(buff + mid(f));
      __builtin_prefetch(buff + side(f->sa, f->sb));
      __builtin_prefetch(buff + side(f->sb, f->sc));
      __builtin_prefetch(buff + side(f->sc, f->sa));
    }
    Triangle* t = _triangles[i];
    assert(t->sa->x < _w && t->sb->x < _w && t->sc->x < _w);
    assert(t->sa->y < _h && t->sb->y < _h && t->sc->y < _h);
    t->colorMid = buff[mid(t)];
    t->solidFill.color = t->colorMid;
    t->solidFill.alpha = 1;
    t->colorAB = buff[side(t->sa, t->sb)];
    t->colorBC = buff[side(t->sb, t->sc)];
    t->colorCA = buff[side(t->sc, t->sa)];
  }
}

void Dizor::triangulize() {
  sweep<false>();
  _trialSites.clear();
}

void Dizor::triangulizeTrial(const StrokeTrial& trial) {
  std::vector<Site*> store = std::move(_sites);
  _sites.clear();
  _sites.reserve(store.size() + trial.added.size());
  for (Site* s : store) {
    if (!trial.removed.contains(s)) _sites.push_back(s);
  }
  // Filled whole before the sweep: the triangles keep pointing into it.
  _trialSites = trial.added;
  for (Site& s : _trialSites) _sites.push_back(&s);
  sweep<false>();
  // The sweep sorts what it is given; the store keeps its own order.
  _sites = std::move(store);
}

void Dizor::triangulizeFromLeftEnd() {
  sweep<true>();
}

HEdge* Dizor::beachHash(int bucket) {
  HEdge* he = _beachHash[static_cast<size_t>(bucket)];
  if (he == nullptr || he->edge != &_edgeDeleted) return he;
  _beachHash[static_cast<size_t>(bucket)] = nullptr;
  return nullptr;
}

// The search starts at the half-edge last found in p's bucket of x (S. Fortune's own hash of
// the beach line). Why it ends where the walk from the left end does: that walk stops before
// the first half-edge for which leftOf fails. leftOf(he, p) tells whether p lies right of he's
// breakpoint on the sweep line through p, and the breakpoints along the beach line are in x
// order, so leftOf holds up to the arc above p and fails after it: from any start, stepping
// right while it holds or left while it fails stops between the same two half-edges.
HEdge* Dizor::leftBound(const Site* p) {
  const int last = _beachHashSize - 1;
  const int bucket = std::clamp(
      static_cast<int>(static_cast<int64_t>(p->x) * _beachHashSize / std::max(_w, 1)), 0, last);
  HEdge* he = beachHash(bucket);
  // The ends are never deleted, so this stops at the latest at bucket 0 or the last.
  for (int i = 1; he == nullptr; ++i) {
    if (bucket - i >= 0 && (he = beachHash(bucket - i)) != nullptr) break;
    if (bucket + i <= last) he = beachHash(bucket + i);
  }
  if (he == _leftEnd || (he != _rightEnd && leftOf(he, p))) {
    do {
      he = he->right;
    } while (he != _rightEnd && leftOf(he, p));
    he = he->left;
  } else {
    do {
      he = he->left;
    } while (he != _leftEnd && !leftOf(he, p));
  }
  if (bucket > 0 && bucket < last) _beachHash[static_cast<size_t>(bucket)] = he;
  return he;
}

template <bool FROM_LEFT_END>
void Dizor::sweep() {
  _trianglePool.giveAll(_triangles);
  _triangles.clear();
  _latest = this;
  _gdata.clear();
  for (Edge* e : _edges) {
    e->sleft = nullptr;
    e->sright = nullptr;
    _edgePool.give(e);
  }
  _edges.clear();
  const size_t n = _sites.size();
  if (n < 3) return;

  // A run after a run over the same sites finds them in order already.
  const auto order = [](const Site* a, const Site* b) { return siteBefore(a, b); };
  if (!std::is_sorted(_sites.begin(), _sites.end(), order)) {
    std::sort(_sites.begin(), _sites.end(), order);
  }

  // Keys above the picture share the first bucket, keys below it the last, centres beside it
  // the first or last column of their row.
  const int64_t keys = static_cast<int64_t>(std::max(_h, 0)) * std::max(_w, 1) + 2;
  _heapHashSize = static_cast<int>(std::min<int64_t>(keys, 2 * static_cast<int64_t>(n) + 8));
  _heapScale = static_cast<double>(_heapHashSize) / static_cast<double>(keys);
  _heapHash.assign(static_cast<size_t>(_heapHashSize), nullptr);
  _heapFilled.assign((static_cast<size_t>(_heapHashSize) + 63) / 64, 0);
  _heapCnt = 0;
  _heapMinBucket = 0;

  _leftEnd = takeHEdge();
  _rightEnd = takeHEdge();
  _leftEnd->right = _rightEnd;
  _rightEnd->left = _leftEnd;
  if constexpr (!FROM_LEFT_END) {
    _beachHashSize = 2 * static_cast<int>(std::floor(std::sqrt(static_cast<double>(n + 4))));
    _beachHash.assign(static_cast<size_t>(_beachHashSize), nullptr);
    _beachHash.front() = _leftEnd;
    _beachHash.back() = _rightEnd;
  }

  _hedges.clear();

  // Site records lie in the order they were placed, not in site order: fetching a few ahead
  // hides most of the wait for the next one.
  constexpr size_t SITES_AHEAD = 16;
  // Two records at one position would make a bisector of 0 / 0. The store never makes them;
  // should it ever, the sweep takes the first and passes over the others.
  const auto following = [this, n](size_t i) {
    size_t j = i + 1;
    while (j < n && !siteBefore(_sites[i], _sites[j])) ++j;
    if (j + SITES_AHEAD < n) __builtin_prefetch(_sites[j + SITES_AHEAD]);
    return j;
  };
  _bottomSite = _sites[0];
  size_t nextIndex = following(0);
  Site* site = nextIndex < n ? _sites[nextIndex] : nullptr;

  for (;;) {
    const HEdge* min = _heapCnt != 0 ? heapMin() : nullptr;
    if (site != nullptr &&
        (min == nullptr || site->y < min->iy || (site->y == min->iy && site->x < min->ix))) {
      HEdge* lbnd;
      if constexpr (FROM_LEFT_END) {
        lbnd = walkFromLeftEnd(_leftEnd, _rightEnd, site);
      } else {
        lbnd = leftBound(site);
        assert(lbnd == walkFromLeftEnd(_leftEnd, _rightEnd, site));
      }
      HEdge* rbnd = lbnd->right;
      Site* bot = rightSite(lbnd, _bottomSite);
      Edge* e = bisect(bot, site);
      HEdge* h1 = useHEdge(e, 0);
      linkRightOf(lbnd, h1);
      intersect(site, lbnd, h1);
      HEdge* h2 = useHEdge(e, 1);
      linkRightOf(h1, h2);
      intersect(site, h2, rbnd);
      nextIndex = following(nextIndex);
      site = nextIndex < n ? _sites[nextIndex] : nullptr;
    } else if (min == nullptr) {
      break;
    } else {
      HEdge*& first = _heapHash[static_cast<size_t>(_heapMinBucket)];
      HEdge* lbnd = first;
      first = lbnd->next;
      if (first == nullptr) heapEmptied(_heapMinBucket);
      --_heapCnt;
      lbnd->next = nullptr;

      HEdge* llbnd = lbnd->left;
      HEdge* rbnd = lbnd->right;
      HEdge* rrbnd = rbnd->right;
      Site* bot = leftSite(lbnd, _bottomSite);
      Site* top = rightSite(rbnd, _bottomSite);
      Site* mid = rightSite(lbnd, _bottomSite);
      emitTriangle(bot, top, mid);

      llbnd->right = rbnd;
      rbnd->left = llbnd;
      lbnd->edge = &_edgeDeleted;
      lbnd->left = nullptr;
      lbnd->right = nullptr;

      heapRemove(rbnd);
      llbnd->right = rrbnd;
      rrbnd->left = llbnd;
      rbnd->edge = &_edgeDeleted;
      rbnd->left = nullptr;
      rbnd->right = nullptr;

      int side = 0;
      if (bot->y > top->y) {
        std::swap(bot, top);
        side = 1;
      }
      Edge* e = bisect(bot, top);
      HEdge* h = useHEdge(e, side);
      linkRightOf(llbnd, h);
      intersect(bot, llbnd, h);
      intersect(bot, h, rrbnd);
    }
  }

  colourTriangles();

  _hedgePool.giveAll(_hedges);
  _hedgePool.give(_leftEnd);
  _hedgePool.give(_rightEnd);
  _hedges.clear();
  _heapHash.clear();
  _leftEnd = nullptr;
  _rightEnd = nullptr;
  _beachHash.clear();
}

}  // namespace vexelon
