// A queue from the intro's thread to threads that write what it made, bounded so that the intro
// waits for them rather than runs ahead without limit. Each item has a cost against the bound
// (1 for a frame, its size for bytes); an item always fits an empty queue, whatever its cost.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace capture {

template <typename Item> struct bounded_queue {
  std::mutex lock;
  std::condition_variable item_waiting, room_free;
  std::deque<std::pair<Item, std::size_t>> items; // each with its cost
  std::size_t cost = 0, most_cost = 0;
  bool closed = false;  // no more items come: the takers end once it is empty
  bool refused = false; // a taker failed: no more items are taken in
  bool stalled = false; // it stayed full for as long as a giver would wait

  int givers_waiting = 0; // givers waiting for room at this moment
};

enum class put_outcome { queued, refused, stalled };

// Queues `item`, waiting while the queue has no room for `cost`: for ever, or at most `patience`
// when that is above zero, after which the queue is stalled and refuses all that comes.
template <typename Item>
put_outcome queue_put(bounded_queue<Item> &queue, Item item, std::size_t cost,
                      std::chrono::milliseconds patience = std::chrono::milliseconds(0)) {
  std::unique_lock<std::mutex> held(queue.lock);
  auto room = [&] {
    return queue.refused || queue.items.empty() || queue.cost + cost <= queue.most_cost;
  };
  ++queue.givers_waiting;
  if (patience.count() > 0) {
    if (!queue.room_free.wait_for(held, patience, room))
      queue.refused = queue.stalled = true;
  } else {
    queue.room_free.wait(held, room);
  }
  --queue.givers_waiting;
  if (queue.refused)
    return queue.stalled ? put_outcome::stalled : put_outcome::refused;
  queue.items.emplace_back(std::move(item), cost);
  queue.cost += cost;
  queue.item_waiting.notify_one();
  return put_outcome::queued;
}

// Takes the first item into `item`, waiting for one; false once the queue is closed and empty.
template <typename Item> bool queue_take(bounded_queue<Item> &queue, Item &item) {
  std::unique_lock<std::mutex> held(queue.lock);
  queue.item_waiting.wait(held, [&] { return queue.closed || !queue.items.empty(); });
  if (queue.items.empty())
    return false;
  item = std::move(queue.items.front().first);
  queue.cost -= queue.items.front().second;
  queue.items.pop_front();
  queue.room_free.notify_one();
  return true;
}

// A taker could not write what it took: givers are refused from now on.
template <typename Item> void queue_refuse(bounded_queue<Item> &queue) {
  std::lock_guard<std::mutex> held(queue.lock);
  queue.refused = true;
  queue.room_free.notify_all();
}

// How many givers wait for room now.
template <typename Item> int queue_givers_waiting(bounded_queue<Item> &queue) {
  std::lock_guard<std::mutex> held(queue.lock);
  return queue.givers_waiting;
}

template <typename Item> bool queue_refused(bounded_queue<Item> &queue) {
  std::lock_guard<std::mutex> held(queue.lock);
  return queue.refused;
}

// No more items come; with `discard`, those queued are dropped too.
template <typename Item> void queue_close(bounded_queue<Item> &queue, bool discard) {
  {
    std::lock_guard<std::mutex> held(queue.lock);
    queue.closed = true;
    if (discard) {
      queue.items.clear();
      queue.cost = 0;
    }
  }
  queue.item_waiting.notify_all();
  queue.room_free.notify_all();
}

} // namespace capture
