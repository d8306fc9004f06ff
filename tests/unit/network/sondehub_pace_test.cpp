// The pace of the requests to the amateur tracking network, on a clock the
// test owns: one request every interval at most, a wait that doubles after
// each failure up to its bound, the wait a 429 asks for, and what each HTTP
// status means for what was sent.
#include <gtest/gtest.h>

#include "network/sondehub_pace.h"

namespace {

using vorn::network::AnswerKind;
using vorn::network::PaceSettings;
using vorn::network::SondehubPace;

TEST(SondehubPace, StatusesMeanWhatTheNetworkSays) {
  using vorn::network::answer_kind;
  EXPECT_EQ(answer_kind(200), AnswerKind::Accepted);
  for (long s : {400L, 401L, 403L, 404L, 413L, 422L}) EXPECT_EQ(answer_kind(s), AnswerKind::Refused) << s;
  EXPECT_EQ(answer_kind(429), AnswerKind::RateLimited);
  // Sent again: no answer, a timeout, the server's trouble, and what no upload should get.
  for (long s : {0L, 408L, 500L, 502L, 503L, 201L, 204L, 301L, 302L}) EXPECT_EQ(answer_kind(s), AnswerKind::Failed) << s;
}

TEST(SondehubPace, NeverMoreOftenThanTheInterval) {
  SondehubPace pace(PaceSettings{2.0, 2.0, 30.0, 300.0});
  EXPECT_TRUE(pace.may_send(0));
  pace.started(0);
  pace.answered(AnswerKind::Accepted, 0.1);
  EXPECT_FALSE(pace.may_send(1.9));
  EXPECT_TRUE(pace.may_send(2.0));
  // A slow answer: the next may start as soon as it came.
  pace.started(2.0);
  pace.answered(AnswerKind::Accepted, 7.0);
  EXPECT_TRUE(pace.may_send(7.0));
}

TEST(SondehubPace, FailuresWaitLongerEachTimeUpToTheBound) {
  SondehubPace pace(PaceSettings{2.0, 2.0, 16.0, 300.0});
  double now = 0;
  std::vector<double> waits;
  for (int i = 0; i < 6; ++i) {
    pace.started(now);
    pace.answered(AnswerKind::Failed, now);
    waits.push_back(pace.next_at() - now);
    now = pace.next_at();
  }
  EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 16, 16}));
  EXPECT_EQ(pace.failures(), 6);
  // Once something goes through, the pace is the interval again.
  pace.started(now);
  pace.answered(AnswerKind::Accepted, now);
  EXPECT_EQ(pace.failures(), 0);
  EXPECT_DOUBLE_EQ(pace.next_at() - now, 2.0);
  pace.started(now + 2);
  pace.answered(AnswerKind::Failed, now + 2);
  EXPECT_DOUBLE_EQ(pace.next_at() - (now + 2), 2.0);
}

TEST(SondehubPace, ARateLimitWaitsWhatTheNetworkAsksWithinABound) {
  SondehubPace pace(PaceSettings{2.0, 2.0, 30.0, 300.0});
  pace.started(0);
  pace.answered(AnswerKind::RateLimited, 0.5, 10.0);
  EXPECT_FALSE(pace.may_send(10.4));
  EXPECT_TRUE(pace.may_send(10.5));
  pace.started(10.5);
  pace.answered(AnswerKind::RateLimited, 11, 1e9);  // bounded
  EXPECT_DOUBLE_EQ(pace.next_at(), 311);
  pace.started(311);
  pace.answered(AnswerKind::RateLimited, 311);  // no Retry-After: the backoff
  EXPECT_DOUBLE_EQ(pace.next_at(), 313);
}

}  // namespace
