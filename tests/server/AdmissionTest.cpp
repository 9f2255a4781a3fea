// The bounds on runs at once, runs waiting, and bytes in the working folder.
#include "server/Admission.h"

#include <gtest/gtest.h>

namespace ledra::server {
namespace {

TEST(Admission, WorkersAndQueueBoundWhatIsTaken) {
    struct Case {
        int workers, queue;
    };
    for (const Case c : {Case{1, 0}, Case{1, 4}, Case{3, 12}}) {
        SCOPED_TRACE(std::to_string(c.workers) + " + " + std::to_string(c.queue));
        Admission a(c.workers, c.queue);
        for (int i = 0; i < c.workers + c.queue; ++i) {
            EXPECT_TRUE(a.hasRoom());
            EXPECT_TRUE(a.admit());
        }
        EXPECT_FALSE(a.hasRoom());
        EXPECT_FALSE(a.admit());
        EXPECT_EQ(a.waiting(), c.workers + c.queue);
        // A run that starts keeps its place until it ends.
        a.start();
        EXPECT_EQ(a.running(), 1);
        EXPECT_FALSE(a.admit());
        a.end();
        EXPECT_TRUE(a.admit());
        EXPECT_FALSE(a.admit());
    }
}

TEST(DiskBudget, ACeilingThatUploadsMayNotPass) {
    DiskBudget d(100);
    EXPECT_TRUE(d.reserve(60));
    EXPECT_FALSE(d.reserve(41));  // refused whole, nothing counted
    EXPECT_EQ(d.used(), 60u);
    EXPECT_TRUE(d.reserve(40));
    EXPECT_TRUE(d.full());
    EXPECT_FALSE(d.reserve(1));
    d.release(50);
    EXPECT_FALSE(d.full());
    // Outputs on the disk are counted past the ceiling; then nothing fits.
    d.add(80);
    EXPECT_EQ(d.used(), 130u);
    EXPECT_TRUE(d.full());
    EXPECT_FALSE(d.reserve(1));
    d.release(1000);  // never below nothing
    EXPECT_EQ(d.used(), 0u);
    EXPECT_TRUE(d.reserve(100));
}

} // namespace
} // namespace ledra::server
