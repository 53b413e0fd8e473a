/*
 * Raises events whose handlers subscribe, unsubscribe or raise again in mid-call, and formats
 * numbers after asking for a comma-decimal locale. Handlers write to locals captured by reference,
 * so the expectations can compare exactly who ran and in what order. The formatting test changes
 * process-wide state and therefore puts the locale back at its end.
 */
#include "platform/core/Event.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Event, SubscribeAndLeaveWhileRaising) {
    Event<int> e;
    std::vector<std::string> calls;
    SubscriptionId second = 0;
    SubscriptionId self = 0;
    self = e.Subscribe([&](int v) {
        calls.push_back("self" + std::to_string(v));
        e.Unsubscribe(self); // leaves during its own call
    });
    e.Subscribe([&](int v) {
        calls.push_back("remover" + std::to_string(v));
        e.Unsubscribe(second); // removes a later handler: not called in this raise
        e.Subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });
    });
    second = e.Subscribe([&](int v) { calls.push_back("second" + std::to_string(v)); });
    e.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"self1", "remover1"}));
    calls.clear();
    e.Invoke(2);
    // The handler added during the first raise runs from the second raise on.
    EXPECT_EQ(calls, (std::vector<std::string>{"remover2", "late2"}));
}

TEST(Event, NestedRaiseAndCount) {
    Event<> e;
    int depth = 0, calls = 0;
    e.Subscribe([&] {
        ++calls;
        // The outer call sees depth 0 and raises again, the inner sees 1 and stops: two calls from
        // one subscription.
        if (depth++ == 0) e.Invoke();
    });
    e.Invoke();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(e.Count(), 1u);
    e.Clear();
    EXPECT_EQ(e.Count(), 0u);
}

#include "platform/core/Format.h"

#include <clocale>

TEST(Format, FixedDecimalsIgnoreTheLocale) {
    const char* saved = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, since a later setlocale call may overwrite the string the pointer refers to.
    std::string savedLocale = saved ? saved : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // may be missing; the C locale then stays
    struct Case { double v; int d; const char* text; };
    // 12.25 is an exact tie and goes away from zero; -0.04 rounds to zero and loses its sign.
    const Case cases[] = {{12.5, 1, "12.5"}, {12.25, 1, "12.3"}, {-0.04, 1, "0.0"}, {99.999, 2, "100.00"},
                          {1234.5, 0, "1235"}, {-7.5, 0, "-8"}, {0.1 + 0.2, 3, "0.300"}};
    for (const Case& c : cases) EXPECT_EQ(engine::Format::Fixed(c.v, c.d), c.text) << c.v;
    std::setlocale(LC_NUMERIC, savedLocale.c_str());
}
