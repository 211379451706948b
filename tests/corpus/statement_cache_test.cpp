/*
 * Pins down what StatementCache::acquire promises its callers. The SQL constant's address is the
 * key, not its text, and a statement handed out again comes back reset and with its bindings
 * cleared. The tests also check that a failed prepare or a failed step does not spoil the next
 * acquire.
 */
#include "corpus/statement_cache.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Two arrays: the same text at two addresses.
const char kEcho[] = "SELECT ?";
const char kEchoAgain[] = "SELECT ?";

class StatementCacheTest : public ::testing::Test {
 protected:
  // Declared before the cache so that it is destroyed after it: statements have to be finalized
  // before their connection closes.
  SQLite::Database db{":memory:", SQLite::OPEN_READWRITE};
  StatementCache cache;
};

TEST_F(StatementCacheTest, SameConstantGivesTheSameStatementResetAndCleared) {
  SQLite::Statement& first = cache.acquire(db, kEcho);
  first.bind(1, 42);
  ASSERT_TRUE(first.executeStep());  // left mid-step on purpose
  SQLite::Statement& again = cache.acquire(db, kEcho);
  EXPECT_EQ(&first, &again);
  ASSERT_TRUE(again.executeStep());
  // NULL is what an unbound parameter yields. An SQLite reset alone keeps bindings, so 42 would
  // still be here if they were not cleared as well.
  EXPECT_TRUE(again.getColumn(0).isNull());
}

TEST_F(StatementCacheTest, EqualTextInTwoConstantsIsTwoStatements) {
  SQLite::Statement& a = cache.acquire(db, kEcho);
  SQLite::Statement& b = cache.acquire(db, kEchoAgain);
  EXPECT_NE(&a, &b);
  EXPECT_EQ(&a, &cache.acquire(db, kEcho));
}

TEST_F(StatementCacheTest, APrepareErrorPropagatesAndCachesNothing) {
  // One pointer serves both calls, so the second uses the same key and would meet anything the
  // failed prepare had left behind.
  static const char* const kBroken = "SELECT * FROM no_such_table";
  EXPECT_THROW(cache.acquire(db, kBroken), SQLite::Exception);
  db.exec("CREATE TABLE no_such_table (x)");
  EXPECT_NO_THROW(cache.acquire(db, kBroken));
}

TEST_F(StatementCacheTest, AFailedStepDoesNotFailTheNextAcquire) {
  static const char kCheck[] = "INSERT INTO t VALUES (?)";
  db.exec("CREATE TABLE t (x CHECK (x > 0))");
  SQLite::Statement& insert = cache.acquire(db, kCheck);
  // -1 breaks the CHECK. Resetting a statement after a failed step returns that step's error
  // again, and acquire must not pass it on as its own.
  insert.bind(1, -1);
  EXPECT_THROW(insert.exec(), SQLite::Exception);
  SQLite::Statement& again = cache.acquire(db, kCheck);
  again.bind(1, 1);
  EXPECT_EQ(again.exec(), 1);
}

}  // namespace
