#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "wv/command.hpp"

namespace {

struct Log {
  std::mutex m;
  std::vector<wv::Answer> answers;
  std::function<void(wv::Answer)> sink() {
    return [this](wv::Answer a) {
      std::lock_guard lock(m);
      answers.push_back(std::move(a));
    };
  }
};

TEST(Responder, DeliversOnlyTheFirstAnswer) {
  Log log;
  wv::Responder respond(log.sink());
  auto copy = respond;
  respond(nlohmann::json{{"a", 1}});
  copy(tv::unexpected(std::string("late")));
  respond(nlohmann::json(2));
  ASSERT_EQ(log.answers.size(), 1u);
  ASSERT_TRUE(log.answers[0].has_value());
  EXPECT_EQ(wv::to_json_text(*log.answers[0]), R"({"a":1})");
}

TEST(Responder, RacingThreadsDeliverOnce) {
  for (int round = 0; round < 50; ++round) {
    Log log;
    wv::Responder respond(log.sink());
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([respond, i]() mutable { respond(nlohmann::json(i)); });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(log.answers.size(), 1u);
  }
}

TEST(Responder, DroppedWithoutAnswerAnswersWithAnError) {
  Log log;
  {
    wv::Responder respond(log.sink());
    auto copy = respond;
  }
  ASSERT_EQ(log.answers.size(), 1u);
  ASSERT_FALSE(log.answers[0].has_value());
  EXPECT_EQ(log.answers[0].error(), "Command ended without an answer");

  Log answered;
  { wv::Responder(answered.sink())(nlohmann::json()); }
  EXPECT_EQ(answered.answers.size(), 1u);
}

TEST(Responder, DefaultConstructedIgnoresAnswersUntilGivenASink) {
  // A call's responder starts default-constructed and is set once the call is routed: what was
  // answered before that goes nowhere, and the real sink still gets its one answer.
  wv::Responder respond;
  respond(nlohmann::json(1));
  auto copy = respond;
  copy(tv::unexpected(std::string("early")));

  Log log;
  respond = wv::Responder(log.sink());
  respond(nlohmann::json(2));
  respond(nlohmann::json(3));
  ASSERT_EQ(log.answers.size(), 1u);
  ASSERT_TRUE(log.answers[0].has_value());
  EXPECT_EQ(wv::to_json_text(*log.answers[0]), "2");
}

}  // namespace
