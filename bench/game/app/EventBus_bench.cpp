#include <benchmark/benchmark.h>

#include <vector>

#include "game/app/EventBus.h"
#include "game/app/Events.h"

namespace zorva {
namespace {

// One publication reaching 1,000 subscribers of its type, the shape of a busy
// level frame where many objects listen to damage or shot events.
void BM_EventBus_Publish_1000Subscribers(benchmark::State& state) {
    EventBus bus;
    std::vector<EventBus::Subscription> subscriptions;
    std::int64_t sum = 0;
    for (int i = 0; i < 1000; ++i) {
        subscriptions.push_back(bus.subscribe<events::SimpleEvent>([&sum](const events::SimpleEvent& e) { sum += e.id; }));
    }
    for (auto _ : state) {
        bus.publish(events::SimpleEvent{1});
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EventBus_Publish_1000Subscribers);

// A publication of a type nobody listens to: the hash look-up alone.
void BM_EventBus_Publish_NoSubscribers(benchmark::State& state) {
    EventBus bus;
    EventBus::Subscription other = bus.subscribe<std::string>([](const std::string&) {});
    for (auto _ : state) {
        bus.publish(events::SimpleEvent{1});
    }
}
BENCHMARK(BM_EventBus_Publish_NoSubscribers);

} // namespace
} // namespace zorva
