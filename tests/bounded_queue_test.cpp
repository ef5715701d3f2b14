/*
 * Tests a queue whose bound is the summed cost of its items, not their number. Givers put items
 * with a cost and may have to wait; takers get them in order, which frees their cost again. The
 * cases follow a wait for room, a wait that runs out, a refusal and the two ways of closing.
 */
#include "capture/bounded_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using capture::bounded_queue;
using capture::put_outcome;
using namespace std::chrono_literals;

TEST(BoundedQueue, AGiverWaitsForRoomAndAnItemAlwaysFitsAnEmptyQueue) {
  bounded_queue<int> queue;
  queue.most_cost = 10;
  EXPECT_EQ(capture::queue_put(queue, 1, 25), put_outcome::queued) << "larger than the bound";
  // Atomic because the giver's thread writes it while this one reads it.
  std::atomic<bool> second_done{false};
  std::thread giver([&] {
    EXPECT_EQ(capture::queue_put(queue, 2, 4), put_outcome::queued);
    second_done = true;
  });
  // The giver either waits for room, as it must, or has got past the bound: whichever comes
  // first, however slowly the machine runs it.
  while (capture::queue_givers_waiting(queue) == 0 && !second_done)
    std::this_thread::yield();
  EXPECT_FALSE(second_done) << "25 + 4 is beyond the bound";
  int item = 0;
  ASSERT_TRUE(capture::queue_take(queue, item));
  EXPECT_EQ(item, 1);
  // Returns only because the take above emptied the queue and let the second item in.
  giver.join();
  EXPECT_EQ(capture::queue_givers_waiting(queue), 0);
  ASSERT_TRUE(capture::queue_take(queue, item));
  EXPECT_EQ(item, 2);
  EXPECT_EQ(queue.cost, 0u);
}

TEST(BoundedQueue, AFullQueueStallsAfterItsGiversPatienceAndRefusesFromThenOn) {
  bounded_queue<int> queue;
  queue.most_cost = 1;
  EXPECT_EQ(capture::queue_put(queue, 1, 1, 20ms), put_outcome::queued);
  // The cost already equals the bound and nobody takes, so the 20 ms run out.
  EXPECT_EQ(capture::queue_put(queue, 2, 1, 20ms), put_outcome::stalled);
  EXPECT_TRUE(queue.stalled);
  int item = 0;
  ASSERT_TRUE(capture::queue_take(queue, item));
  EXPECT_EQ(capture::queue_put(queue, 3, 1, 20ms), put_outcome::stalled) << "even with room";
}

TEST(BoundedQueue, ATakersFailureRefusesGiversAndACloseEndsTakersOnceEmpty) {
  bounded_queue<int> queue;
  queue.most_cost = 4;
  EXPECT_EQ(capture::queue_put(queue, 1, 1), put_outcome::queued);
  EXPECT_EQ(capture::queue_put(queue, 2, 1), put_outcome::queued);
  // Turns away later givers but keeps the two queued items.
  capture::queue_refuse(queue);
  EXPECT_EQ(capture::queue_put(queue, 3, 1), put_outcome::refused);
  capture::queue_close(queue, false);
  int item = 0;
  EXPECT_TRUE(capture::queue_take(queue, item)) << "what was queued is still taken";
  EXPECT_TRUE(capture::queue_take(queue, item));
  EXPECT_EQ(item, 2);
  EXPECT_FALSE(capture::queue_take(queue, item));

  bounded_queue<int> discarded;
  discarded.most_cost = 4;
  EXPECT_EQ(capture::queue_put(discarded, 1, 1), put_outcome::queued);
  // With true the close drops what is queued, and its cost with it.
  capture::queue_close(discarded, true);
  EXPECT_FALSE(capture::queue_take(discarded, item));
  EXPECT_EQ(discarded.cost, 0u);
}

} // namespace
