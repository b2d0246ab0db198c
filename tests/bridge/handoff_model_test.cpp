// The bridge's hand-off (bridge/handoff_protocol.h), the code both images
// run, driven natively through every interleaving of a host and a helper
// that a few preemptions can make: each read or write of a shared word,
// each look at the clock, each set of an event and each block is a point
// where the scheduler may switch to the other side (the Model_System
// below).  A wake-up that is lost leaves both sides blocked; the explorer
// then fails the test and prints the interleaving that did it.
//
// The host makes a few calls and then asks the helper to end, as
// Stop_Bridge does; each reply must be the one for its request.  Each pair
// of starting spin histories runs on its own: spinning, spinning one late
// wait from blocking, blocking at once with a try due, and blocking at
// once.  The model
// clock moves one tick at each look and a hundred while a side is blocked,
// so that the histories move between those states within a run.
#include <gtest/gtest.h>

#include <ucontext.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "handoff_protocol.h"

namespace {

using nfcinit_bridge::Clock;
using nfcinit_bridge::kNoTimeout;
using nfcinit_bridge::Spin_History;
using nfcinit_bridge::Wait_Result;
using nfcinit_bridge::Woken;

// The choices of one schedule after another, depth first: each execution
// replays the choices of the last up to its deepest one with an option
// left, and takes that option.
class Schedules {
 public:
  int Choose(int options) {
    if (depth_ < path_.size()) return path_[depth_++].taken;
    path_.push_back({0, options});
    ++depth_;
    return 0;
  }
  bool Next() {
    while (!path_.empty() && path_.back().taken + 1 >= path_.back().options) path_.pop_back();
    if (path_.empty()) return false;
    ++path_.back().taken;
    depth_ = 0;
    return true;
  }

 private:
  struct Choice {
    int taken;
    int options;
  };
  std::vector<Choice> path_;
  size_t depth_ = 0;
};

// Thrown in a side to end an execution that has failed.
struct Aborted {};

enum Side { kHost = 0, kHelper = 1 };
const char* const kSideNames[] = {"host", "helper"};

std::string Word_Name(const unsigned* word);

// One execution: the two sides as coroutines of one thread, switched only
// at the steps of Model_System, as the schedule says.
class Model {
 public:
  Model(Schedules* schedules, int preemptions) : schedules_(schedules), preemptions_(preemptions) {
    for (std::vector<char>& stack : stacks_) stack.resize(kStackBytes);
  }

  // Runs both sides to their ends; false, with failure() saying why, when
  // they could not get there.
  bool Run(const std::function<void()>& host, const std::function<void()>& helper) {
    bodies_[kHost] = &host;
    bodies_[kHelper] = &helper;
    state_[kHost] = state_[kHelper] = kRunnable;
    set_[0] = set_[1] = false;
    failure_.clear();
    trace_.clear();
    aborted_ = false;
    preemptions_used_ = 0;
    time_ = 0;
    stale_sets = 0;
    blocks = 0;
    for (int side : {kHost, kHelper}) {
      getcontext(&sides_[side]);
      sides_[side].uc_stack.ss_sp = stacks_[side].data();
      sides_[side].uc_stack.ss_size = stacks_[side].size();
      sides_[side].uc_link = nullptr;
      makecontext(&sides_[side], &Model::Side_Entry, 0);
    }
    running_ = this;
    next_ = schedules_->Choose(2);
    while (state_[kHost] != kDone || state_[kHelper] != kDone) {
      current_ = next_;
      swapcontext(&main_, &sides_[current_]);
    }
    return failure_.empty();
  }

  std::string failure() const { return failure_; }
  std::string trace() const {
    std::string text;
    for (const Record& record : trace_) {
      text += std::string(kSideNames[record.side]) + ": " + record.what;
      if (record.word != nullptr) text += " " + Word_Name(record.word);
      if (record.writes) text += " = " + std::to_string(record.value);
      text += "\n";
    }
    return text;
  }
  long long Tick(long long ticks) { return time_ += ticks; }

  // Before each step of the running side: the schedule may switch.
  void Step(const char* what, const unsigned* word = nullptr, bool writes = false,
            unsigned value = 0) {
    Check_Live();
    const int self = current_;
    const int other = 1 - self;
    if (state_[other] == kRunnable && preemptions_used_ < preemptions_ &&
        schedules_->Choose(2) == 1) {
      ++preemptions_used_;
      Switch(other);
    }
    if (trace_.size() >= kMostSteps) Fail("a side did not get on (more than 5000 steps)");
    trace_.push_back({self, what, word, writes, value});
  }

  void Set(int event) {
    const int other = 1 - current_;
    if (state_[other] == kBlocked && blocked_on_[other] == event) {
      state_[other] = kRunnable;  // it takes the event as it wakes
      woken_by_[other] = Woken::kEvent;
    } else {
      if (set_[event]) ++stale_sets;
      set_[event] = true;
    }
  }

  Woken Block(int event) {
    const int self = current_;
    if (set_[event]) {
      set_[event] = false;
      return Woken::kEvent;
    }
    if (state_[1 - self] == kDone) return Woken::kPeerEnded;
    ++blocks;
    time_ += 100;
    Leave(event);
    return woken_by_[self];
  }

  // Waits, as Stop_Bridge does, for the other side to end.
  void Wait_For_End() {
    if (state_[1 - current_] != kDone) Leave(-1);
  }

  int stale_sets = 0;
  int blocks = 0;

 private:
  enum State { kRunnable, kBlocked, kDone };
  enum : size_t { kMostSteps = 5000, kStackBytes = 128 << 10 };
  struct Record {
    int side;
    const char* what;
    const unsigned* word;
    bool writes;
    unsigned value;
  };

  static void Side_Entry() {
    Model* self_model = running_;
    const int self = self_model->current_;
    try {
      self_model->Check_Live();
      (*self_model->bodies_[self])();
    } catch (const Aborted&) {
    }
    self_model->Finish(self);
    swapcontext(&self_model->sides_[self], &self_model->main_);
  }

  // The side has ended: the other, blocked, sees its peer process end.
  void Finish(int self) {
    state_[self] = kDone;
    const int other = 1 - self;
    if (state_[other] == kBlocked) {
      state_[other] = kRunnable;
      woken_by_[other] = Woken::kPeerEnded;
    }
    next_ = other;
  }

  // Hands the processor to other and waits for it back.
  void Switch(int other) {
    const int self = current_;
    next_ = other;
    swapcontext(&sides_[self], &main_);
    Check_Live();
  }

  // The running side blocks (on event, or -1: on the other's end); the
  // other runs, if it can.
  void Leave(int event) {
    const int self = current_;
    const int other = 1 - self;
    state_[self] = kBlocked;
    blocked_on_[self] = event;
    if (state_[other] != kRunnable) Fail("lost wake-up: both sides are blocked for ever");
    Switch(other);
  }

  [[noreturn]] void Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    aborted_ = true;
    // Each side unwinds in turn; a blocked one runs once more to do so.
    state_[1 - current_] = state_[1 - current_] == kDone ? kDone : kRunnable;
    throw Aborted();
  }
  void Check_Live() const {
    if (aborted_) throw Aborted();
  }

  static Model* running_;
  Schedules* schedules_;
  const int preemptions_;
  std::vector<char> stacks_[2];
  ucontext_t main_{};
  ucontext_t sides_[2]{};
  const std::function<void()>* bodies_[2] = {nullptr, nullptr};
  int current_ = 0;
  int next_ = 0;
  int preemptions_used_ = 0;
  long long time_ = 0;
  bool aborted_ = false;
  State state_[2] = {kRunnable, kRunnable};
  int blocked_on_[2] = {-1, -1};
  Woken woken_by_[2] = {Woken::kEvent, Woken::kEvent};
  bool set_[2] = {false, false};
  std::string failure_;
  std::vector<Record> trace_;
};

Model* Model::running_ = nullptr;
Model* model;

struct Model_System {
  using Event = int;
  using Process = int;
  enum : unsigned { kSpinsPerClockRead = 1 };

  static unsigned Load(const unsigned* word) {
    model->Step("reads", word);
    return *word;
  }
  static void Store(unsigned* word, unsigned value) {
    model->Step("writes", word, true, value);
    *word = value;
  }
  static void Pause() {}
  static long long Now() {
    model->Step("reads the clock");
    return model->Tick(1);
  }
  static void Set(int event) {
    model->Step(event == 0 ? "sets the request event" : "sets the reply event");
    model->Set(event);
  }
  static Woken Block(int event, int, unsigned long) {
    model->Step(event == 0 ? "blocks on the request event" : "blocks on the reply event");
    return model->Block(event);
  }
};

using Hand_Off = nfcinit_bridge::Hand_Off<Model_System>;

enum Event { kRequestEvent = 0, kReplyEvent = 1 };
enum : unsigned { kQuit = 0xFFFF };

// The words of the channel the protocol reads and writes, and the call's
// own request and reply, which each side reads only once the number came.
struct Channel {
  unsigned request_number = 0;
  unsigned reply_number = 0;
  unsigned host_sleeping = 0;
  unsigned helper_sleeping = 0;
  unsigned request = 0;
  unsigned reply = 0;
} channel;

std::string Word_Name(const unsigned* word) {
  if (word == &channel.request_number) return "request_number";
  if (word == &channel.reply_number) return "reply_number";
  if (word == &channel.host_sleeping) return "host_sleeping";
  if (word == &channel.helper_sleeping) return "helper_sleeping";
  if (word == &channel.request) return "request";
  return "reply";
}

unsigned Answer(unsigned request) { return request * 3 + 1; }

struct Outcome {
  std::string failure;
  std::string trace;
  int stale_sets;
  int blocks;
};

struct Start {
  const char* name;
  Spin_History history;
};

const Start kStarts[] = {
    {"spinning", {0, 1, 0}},
    {"spinning, one late wait from blocking", {Spin_History::kMissesToBlock - 1, 1, 0}},
    {"blocking at once, a try due", {Spin_History::kMissesToBlock, 2, 0}},
    {"blocking at once", {Spin_History::kMissesToBlock, 4, 3}},
};

// A hand-off that looks at the number and then says it sleeps and blocks,
// with no look in between: what the Dekker pair is there to prevent.
struct Look_Then_Sleep {
  static void Publish(unsigned* number, unsigned value, const unsigned* peer_sleeping, int event) {
    Hand_Off::Publish(number, value, peer_sleeping, event);
  }
  static Wait_Result Wait_For(const Clock&, Spin_History*, const unsigned* number,
                              unsigned expected, unsigned* sleeping, int event, int peer,
                              unsigned long) {
    while (Model_System::Load(number) != expected) {
      Model_System::Store(sleeping, 1);
      Model_System::Block(event, peer, kNoTimeout);
      Model_System::Store(sleeping, 0);
    }
    return Wait_Result::kArrived;
  }
};

// Explores every schedule of calls calls with at most preemptions
// preemptions, the host and the helper starting from the histories given;
// the first failing execution, or what the whole exploration saw.
template <typename Protocol>
Outcome Explore(int calls, int preemptions, const Spin_History& host_start,
                const Spin_History& helper_start, long long* executions) {
  Clock clock;
  clock.ticks_per_millisecond = 1000;
  clock.spin_ticks = 4;
  Schedules schedules;
  Outcome seen{"", "", 0, 0};
  Model execution(&schedules, preemptions);
  model = &execution;
  do {
    channel = Channel{};
    Spin_History host_history = host_start;
    Spin_History helper_history = helper_start;
    std::string wrong;
    auto host = [&] {
      for (int call = 1; call <= calls; ++call) {
        const unsigned number = static_cast<unsigned>(call);
        Model_System::Store(&channel.request, number);
        Protocol::Publish(&channel.request_number, number, &channel.helper_sleeping, kRequestEvent);
        const Wait_Result waited =
            Protocol::Wait_For(clock, &host_history, &channel.reply_number, number,
                               &channel.host_sleeping, kReplyEvent, kHelper, 10000);
        if (waited != Wait_Result::kArrived) wrong = "a host's wait did not arrive";
        if (Model_System::Load(&channel.reply) != Answer(number))
          wrong = "call " + std::to_string(call) + " took another call's reply";
      }
      Model_System::Store(&channel.request, kQuit);
      Protocol::Publish(&channel.request_number, static_cast<unsigned>(calls) + 1,
                        &channel.helper_sleeping, kRequestEvent);
      model->Step("waits for the helper to end");
      model->Wait_For_End();
    };
    auto helper = [&] {
      for (unsigned number = 1;; ++number) {
        const Wait_Result waited =
            Protocol::Wait_For(clock, &helper_history, &channel.request_number, number,
                               &channel.helper_sleeping, kRequestEvent, kHost, kNoTimeout);
        if (waited != Wait_Result::kArrived) {
          wrong = "the helper's wait did not arrive";
          return;
        }
        const unsigned request = Model_System::Load(&channel.request);
        if (request == kQuit) return;
        if (request != number) wrong = "the helper read another request";
        Model_System::Store(&channel.reply, Answer(request));
        Protocol::Publish(&channel.reply_number, number, &channel.host_sleeping, kReplyEvent);
      }
    };
    const bool ran = execution.Run(host, helper);
    ++*executions;
    seen.stale_sets += execution.stale_sets;
    seen.blocks += execution.blocks;
    if (!ran || !wrong.empty()) return {ran ? wrong : execution.failure(), execution.trace(), 0, 0};
  } while (schedules.Next());
  return seen;
}

// Many calls with few preemptions, and one call with more.
struct Exploration {
  int calls;
  int preemptions;
};
const Exploration kExplorations[] = {{3, 2}, {1, 3}};

TEST(HandoffModel, NoScheduleLosesAWakeUpOrMixesUpReplies) {
  for (const Exploration& exploration : kExplorations)
    for (const Start& host : kStarts)
      for (const Start& helper : kStarts) {
        long long executions = 0;
        const Outcome outcome = Explore<Hand_Off>(exploration.calls, exploration.preemptions,
                                                  host.history, helper.history, &executions);
        SCOPED_TRACE(std::to_string(exploration.calls) + " calls, " +
                     std::to_string(exploration.preemptions) + " preemptions, host " + host.name +
                     ", helper " + helper.name);
        EXPECT_EQ(outcome.failure, "") << "after " << executions << " schedules:\n"
                                       << outcome.trace;
        // The schedules reached what the protocol is for: sides that
        // blocked, and events set for waits that had already ended.
        EXPECT_GT(outcome.blocks, 0);
        EXPECT_GT(outcome.stale_sets, 0);
      }
}

TEST(HandoffModel, FindsTheWakeUpAWaiterLosesWhenItDoesNotLookAfterSayingItSleeps) {
  long long executions = 0;
  const Outcome outcome =
      Explore<Look_Then_Sleep>(1, 1, kStarts[0].history, kStarts[0].history, &executions);
  EXPECT_EQ(outcome.failure, "lost wake-up: both sides are blocked for ever") << outcome.trace;
}

}  // namespace
