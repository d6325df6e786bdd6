#include "triangulation/RecordPool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vexelon {
namespace {

struct Rec {
  int v = 0;
};

// Over several blocks: some records spare, some listed (twice, and one both spare and listed),
// the rest dropped by their owner.
TEST(RecordPool, ReclaimsOnlyRecordsInNoListAndNeverTwice) {
  RecordPool<Rec> pool;
  std::vector<Rec*> all;
  for (int i = 0; i < 700; ++i) all.push_back(pool.take());
  ASSERT_EQ(pool.madeCount(), 700U);
  std::vector<Rec*> listA, listB, dropped;
  for (int i = 0; i < 700; ++i) {
    switch (i % 4) {
      case 0:
        listA.push_back(all[i]);
        break;
      case 1:
        listB.push_back(all[i]);
        break;
      case 2:
        pool.give(all[i]);
        break;
      default:
        dropped.push_back(all[i]);
        break;
    }
  }
  listB.push_back(listA[0]);  // listed twice
  listA.push_back(all[2]);    // spare and listed
  const size_t spareBefore = pool.spareCount();

  EXPECT_EQ(pool.reclaimUnlisted(listA, listB), dropped.size());
  EXPECT_EQ(pool.spareCount(), spareBefore + dropped.size());
  EXPECT_EQ(pool.reclaimUnlisted(listA, listB), 0U);

  // Every spare comes out exactly once, and none of them is a listed record.
  const std::set<Rec*> listed(listA.begin(), listA.end() - 1);
  const std::set<Rec*> listedB(listB.begin(), listB.end());
  std::set<Rec*> taken;
  const size_t spares = pool.spareCount();
  for (size_t i = 0; i < spares; ++i) {
    Rec* r = pool.take();
    EXPECT_TRUE(taken.insert(r).second) << "record handed out twice";
    EXPECT_EQ(listed.count(r) + listedB.count(r), 0U);
  }
  EXPECT_EQ(pool.madeCount(), 700U);
  EXPECT_EQ(pool.spareCount(), 0U);
  // The spares are used up: the next record is new.
  EXPECT_EQ(taken.count(pool.take()), 0U);
  EXPECT_EQ(pool.madeCount(), 701U);
}

TEST(RecordPool, ReclaimedRecordsComeOutInAddressOrder) {
  RecordPool<Rec> pool;
  std::vector<Rec*> all;
  for (int i = 0; i < 10; ++i) all.push_back(pool.take());
  EXPECT_EQ(pool.reclaimUnlisted(std::vector<Rec*>{all[4]}), 9U);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(pool.take(), all[i < 4 ? i : i + 1]);
}

TEST(RecordPool, ReclaimOnAnEmptyPoolOrWithForeignRecordsDoesNothing) {
  RecordPool<Rec> pool;
  Rec foreign;
  EXPECT_EQ(pool.reclaimUnlisted(std::vector<Rec*>{&foreign}), 0U);
  Rec* mine = pool.take();
  EXPECT_EQ(pool.reclaimUnlisted(std::vector<Rec*>{&foreign, mine}), 0U);
  EXPECT_EQ(pool.spareCount(), 0U);
}

}  // namespace
}  // namespace vexelon
