/*
 * Pins down the reference counting of SmartPtr: when the object dies, what the count reads, and
 * what copying, assigning and converting do to both. The objects report their own destruction by
 * raising counters that live in the test body, so a test can still read them once the object is
 * gone.
 */
#include <gtest/gtest.h>

#include "sdk/smartpointer"

using VarnoSDK::SmartPtr;

namespace {

struct Tracked {
    explicit Tracked(int& deaths) : mDeaths(deaths) {}
    virtual ~Tracked() { ++mDeaths; }
    int& mDeaths;
};

struct Derived : Tracked {
    Derived(int& deaths, int& derivedDeaths) : Tracked(deaths), mDerivedDeaths(derivedDeaths) {}
    ~Derived() override { ++mDerivedDeaths; }
    int& mDerivedDeaths;
};

TEST(SmartPtr, EmptyPointerSharesItsCountAndDeletesNothing)
{
    SmartPtr<Tracked> empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(!empty);
    SmartPtr<Tracked> copy(empty);
    EXPECT_FALSE(copy);
    // An empty pointer has a count too, and the copy joins it: 1 becomes 2.
    EXPECT_EQ(empty.useCount(), 2);
}

TEST(SmartPtr, ObjectLivesUntilTheLastOfThreeCopies)
{
    int deaths = 0;
    // The pointers themselves are on the heap so that the test picks the order in which they go:
    // first, third, then second.
    auto* a = new SmartPtr<Tracked>(new Tracked(deaths));
    auto* b = new SmartPtr<Tracked>(*a);
    auto* c = new SmartPtr<Tracked>(*b);
    EXPECT_EQ(c->useCount(), 3);
    delete a;
    delete c;
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(b->useCount(), 1);
    delete b;
    EXPECT_EQ(deaths, 1);
}

TEST(SmartPtr, SelfAssignmentKeepsObjectAndCount)
{
    int deaths = 0;
    SmartPtr<Tracked> p(new Tracked(deaths));
    SmartPtr<Tracked>& alias = p;
    // Releasing before taking would drop the count from 1 to 0 here and delete the object being
    // assigned.
    p = alias;
    EXPECT_TRUE(p);
    EXPECT_EQ(p.useCount(), 1);
    EXPECT_EQ(deaths, 0);
}

TEST(SmartPtr, AssignmentReleasesTargetsOldObjectAfterTakingTheNewOne)
{
    int oldDeaths = 0, newDeaths = 0;
    SmartPtr<Tracked> target(new Tracked(oldDeaths));
    {
        SmartPtr<Tracked> source(new Tracked(newDeaths));
        target = source;
        EXPECT_EQ(oldDeaths, 1);
        EXPECT_EQ(target.useCount(), 2);
    }
    EXPECT_EQ(newDeaths, 0);
    EXPECT_TRUE(target);
}

TEST(SmartPtr, DerivedHeldThroughBaseIsDeletedThroughItsOwnDestructor)
{
    int deaths = 0, derivedDeaths = 0;
    {
        SmartPtr<Derived> derived(new Derived(deaths, derivedDeaths));
        SmartPtr<Tracked> base(derived);
        EXPECT_EQ(base.useCount(), 2);
        EXPECT_TRUE(base == derived);
        // Starts empty, so this covers converting assignment, where `base` covered converting
        // construction.
        SmartPtr<Tracked> assigned;
        assigned = derived;
        EXPECT_EQ(derived.useCount(), 3);
    }
    EXPECT_EQ(derivedDeaths, 1);
    EXPECT_EQ(deaths, 1);
}

TEST(SmartPtrDeathTest, DereferencingEmptyPointerStopsWithExpressionAndSource)
{
    SmartPtr<Tracked> empty;
    // The statement runs in a child process, whose error output must match the pattern.
    EXPECT_DEATH((void)empty->mDeaths, "\\(val\\), file include/smartpointer");
}

} // namespace
