#include "fitting/model/trials_ahead.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "fitting/model/fit.h"
#include "fitting/model/load_follower.h"
#include "fitting/model/restart_simplex.h"
#include "fitting/model/trials_ahead_check.h"
#include "numerics/random.h"

namespace dorek {
namespace {

// Lanes besides one a worker: the one of the last draw taken, the one the
// commit fits on, and draws fitted while the commit waits for one before
// them. More let the workers
// go further ahead of a draw that takes long, which is most often a draw
// whose fit ended after more restarts than predicted: the draws after it
// are dropped, and their fits' processor time lost.
constexpr int kSpareLanes = 3;
// Draws taken before running ahead may be given up.
constexpr int kFirstJudged = 4;
// How much faster the fits go one after another, with their helper
// threads, than on a lane, which has none.
constexpr double kSequentialGain = 1.5;
// The largest number of restarts whose draws are counted to predict the
// next draw's (more are as good as unpredictable).
constexpr int kMostPredictedRestarts = 256;

// The fewest restarts a refit can end after: NRNEED0 - 1 runs after the
// first that agree with it (one when every run must agree with itself).
int fewest_restarts(const FitState& s) { return std::max(s.NRNEED0 - 1, 1); }

// The most restarts a refit can end after with no Monte Carlo search
// among them (at most kMostPredictedRestarts); 0 when restart 1 has one.
int restarts_without_search(const FitState& s, const FitChoice& refit) {
  int r = 0;
  const double inf = std::numeric_limits<double>::infinity();
  // The first search of shapes "G" and "F" runs only when the fit is worse
  // than the last draw's: taken here as though it always ran.
  while (r < kMostPredictedRestarts && !searches_due(s, refit, r + 1, inf, 0.0).any()) ++r;
  return r;
}

}  // namespace

bool draws_can_run_ahead(const FitState& s, const FitChoice& refit) {
  return restarts_without_search(s, refit) == kMostPredictedRestarts;
}

// The draws run ahead: lanes, each with its own copy of the fit state, its
// own stream, console and fit; threads that fit the draws the commit
// issues on them; the commit's own lane for predicting where each draw
// starts; and in the checking mode the checker, which fits every draw
// taken again one after another (trials_ahead_check.h).
//
// A lane goes kFree -> kIssued (the commit set its draw) -> kRunning (a
// worker fits it, or the commit itself, for the draw it waits for) ->
// kDone -> kHeld (the commit took it) -> kFree (the next draw was taken;
// the lane held the fit state the sequential run would have, for finish).
// A dropped draw's lane goes back to kFree at once, or, while a worker
// fits it, when that worker has given it up. The mutex orders every
// change of state and what is written before it: a lane's stores are its
// fitting thread's while kRunning and the commit's otherwise.
//
// The draw the commit waits for comes first: the commit fits it on its
// own thread when no worker has begun it, at the program's priority, with
// the fits' helper threads only where no draw may run ahead (helpers
// beside draws ahead take the processors the workers fit them on) or
// where other work has the workers' processors (a race, below, or workers
// short of processors, LoadFollower::workers_short). Following the load
// (load_follower.h), the workers run at the lowest priority there is
// (SCHED_IDLE), no more draws run ahead than the processors that other
// programs leave, and no worker begins the draw the commit waits for: the
// commit's thread is the one sure of a processor. A draw that a worker
// began ahead and that has become the one waited for is kept while its
// worker makes progress; once its worker has lost its processor
// (LoadFollower::lost_processor) the commit fits it too, from its start,
// on a copy of its own (race): the first of the two to end is the draw
// taken, and the other gives up (the worker's fit before its next
// evaluation, the commit's copy at its next restart), or is dropped at its
// end. (Continuing the worker's fit from its last restart would need the
// fit's own state at each restart, which only the fit itself holds.)
//
// The mutex is held by every lane's thread at most for a few stores
// (begin_fit, fitted, a restart that drops the draws after it), so that a
// worker at the lowest priority that loses its processor while it holds
// it keeps the commit waiting no longer than that. The threads wait on
// doorbells (base/worker_pool.h), the workers for issued draws and the
// commit for fitted ones, which a worker rings only once it has let the
// mutex go: a ring never waits for the thread it wakes. The helpers marked
// "Needs mutex_ held" read or change the lanes' states and the commit's
// counters: they must be called with the mutex taken. Only the commit
// does real work with it held, in issue (from take, or from a restart of
// its own fit): the replay of the draws of each predicted start on the
// predictor (predicted_end), and the lanes it makes or makes anew (in
// take, in race and in reset_lane, which makes anew a lane whose fit
// ended part way).
class TrialsAhead::Ahead {
 public:
  enum class State { kFree, kIssued, kRunning, kDone, kHeld };

  // A lane is the watch of its own fits: the restarts they reach, and the
  // runs that agreed in a row before each, tell early that the next draw
  // started wrong.
  struct Lane : FitWatch {
    explicit Lane(Ahead& a) : ahead(a) {}
    void restart(int nrest, int nagree) override { ahead.at_restart(*this, nrest, nagree); }
    // A worker's fit that the commit dropped gives up between two
    // evaluations (FitWatch::evaluating tells why); the commit's own fits
    // give up at their restarts, as their evaluations may run on its
    // helper threads.
    void evaluating() override {
      if (!on_commit && cancel.load(std::memory_order_relaxed)) throw FitCancelled{};
    }

    Ahead& ahead;
    FitState s;
    RandomState rng;
    StringConsole console;
    std::unique_ptr<LaneFit> fit;
    bool rebuild = false;  // its fit ended part way: made anew before its next draw
    // Set by the commit, read by the lane's worker at every restart: its fit
    // gives up; the restarts of its fit after which the next draw's start
    // is wrong (none: the largest int); the restart its fit ends after at
    // the earliest, as far as its restarts so far tell (earliest_end).
    std::atomic<bool> cancel{false};
    std::atomic<int> next_wrong_after{std::numeric_limits<int>::max()};
    std::atomic<int> earliest{0};

    State state = State::kFree;
    bool abandoned = false;  // dropped while a worker fits it
    // In a race (Ahead::race): the other lane of the same draw; the
    // commit's copy, which lane_of never returns, has `copy` set.
    Lane* rival = nullptr;
    bool copy = false;
    long draw = -1;     // 0: the first draw after trial 1
    RandomState start;  // the stream it starts from
    FitOutcome handed;  // the outcome handed to its fit (the last draw's as far as known)
    int trial = 0;      // the trial its records are formatted for
    TrialDraw result;
    std::exception_ptr fault;
    bool cancelled = false;
    std::int64_t cpu_ns = 0;
    bool on_commit = false;  // fitted on the commit's own thread
    // While it fits: the clock of its thread's processor time, and the
    // wall time and that clock's reading when its fit began and when the
    // commit began to wait for it (watched_ns below 0: not yet).
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    std::int64_t began_ns = 0, began_cpu_ns = 0;
    std::int64_t watched_ns = -1, watched_cpu_ns = 0;
  };

  Ahead(TrialsAhead& owner, int workers, bool check, bool follow_load, LoadProbe& load)
      : run_s_(owner.s_),
        run_random_(owner.random_),
        plan_(owner.plan_),
        follow_load_(follow_load),
        follower_(load, workers - 1) {
    const FitState& s = run_s_;
    fewest_ = fewest_restarts(s);
    most_predicted_ = restarts_without_search(s, plan_.refit);
    restart_counts_.assign(static_cast<size_t>(most_predicted_) + 1, 0);
    true_start_ = run_random_;
    true_handed_ = owner.handed_;
    const int lanes = workers + kSpareLanes;
    for (int i = 0; i < lanes; ++i) lanes_.push_back(make_lane());
    predictor_ = make_lane();
    if (check) checker_ = std::make_unique<TrialsAheadCheck>(s, run_random_, owner.handed_, plan_);
    const SignalsBlockedForNewThreads blocked;
    try {
      for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { serve(); });
    } catch (...) {
      // Fewer threads than asked for: the draws run ahead on those there are.
    }
    counts_.workers = static_cast<int>(threads_.size());
  }

  ~Ahead() { stop(); }

  bool running() const { return !threads_.empty(); }

  // The next draw, for trial `trial`, checked to start where the draw
  // before it ended. A draw whose fit ended in a fault is returned without
  // being taken.
  Lane& take(int trial) {
    std::unique_lock<std::mutex> lock(mutex_);
    trial_ = trial;
    Lane* lane = nullptr;
    for (;;) {
      issue(trial);
      lane = lane_of(next_draw_);
      if (lane == nullptr) {
        // Every lane is taken, by draws dropped that workers still fit:
        // one more for the draw waited for.
        lanes_.push_back(make_lane());
        continue;
      }
      if (lane->state == State::kIssued) {
        // The draw waited for is fitted on this thread, at its priority.
        fit_here(*lane, lock);
        continue;
      }
      if (lane->state == State::kRunning) {
        // A worker at the program's priority shares the processors with
        // this thread: fitted again here, the draw would end no sooner.
        if (follow_load_ && lost_processor(*lane)) {
          race(*lane, lock);
        } else {
          // A worker ends it, or drops it; meanwhile it may lose its
          // processor.
          wait_for_worker(*lane, lock);
        }
        continue;
      }
      // Acceptance rests on this comparison alone.
      if (!same_stream(lane->start, true_start_)) {
        ++counts_.missed;
        drop_from(next_draw_);
        continue;
      }
      break;
    }
    // A fault is not taken: the draw is fitted again on the run's stores.
    if (lane->fault != nullptr) return *lane;
    fit_cpu_ns_ = fit_cpu_ns_ == 0 ? lane->cpu_ns : fit_cpu_ns_ + (lane->cpu_ns - fit_cpu_ns_) / 8;
    taken_cpu_ns_ += lane->cpu_ns;
    if (held_ != nullptr) held_->state = State::kFree;
    held_ = lane;
    lane->state = State::kHeld;
    ++next_draw_;
    ++counts_.taken;
    ++(lane->on_commit ? counts_.taken_from_commit : counts_.taken_from_workers);
    true_start_ = lane->rng;
    true_handed_ = lane->result.fit;
    if (lane->result.fit.restarts <= most_predicted_)
      ++restart_counts_[static_cast<size_t>(lane->result.fit.restarts)];
    judge_next();
    lock.unlock();

    if (lane->result.accepted && lane->trial != trial) {
      // A draw before it was replaced: its records are for the trial after.
      lane->s.trial_counter = trial;
      lane->result.records = boot_trial_records(lane->s, lane->result.fit);
    }
    if (checker_)
      checker_->check(
          {lane->draw, lane->start, lane->rng, lane->s, lane->console.output(), lane->result},
          trial);
    return *lane;
  }

  // Whether the draws run ahead start wrong too often for running ahead to
  // pay, once kFirstJudged draws have been taken: the processor time of
  // the fits taken, spread over the threads that fit, against that of
  // every fit and what running ahead lost besides: the fits dropped at a
  // restart or at their end, the commit's copies of draws taken over that
  // their workers ended first, and, following the load, the commit's time
  // waiting for a worker that did not fit meanwhile. (One after another,
  // with their helper threads, the fits go about kSequentialGain times as
  // fast as on a lane, which has none; a worker that gets no processor
  // drops nothing.)
  bool not_paying() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (counts_.taken < kFirstJudged || counts_.missed == 0) return false;
    const double taken = 1e-9 * static_cast<double>(taken_cpu_ns_);
    const double threads = static_cast<double>(threads_.size());
    const double lost =
        counts_.dropped_cpu_seconds + 1e-9 * static_cast<double>(lost_copies_ns_ + idle_wait_ns_);
    return threads * taken < kSequentialGain * (taken + lost);
  }

  // Tells the workers to stop: each fit they run gives up before its next
  // evaluation, and none begins another. The lanes stay as they are.
  void stop_soon() noexcept {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      for (auto& l : lanes_)
        if (l->state == State::kRunning) l->cancel.store(true, std::memory_order_relaxed);
    }
    work_.ring();
  }

  // Stops and joins the workers; the lanes stay as they are.
  void stop() noexcept {
    stop_soon();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  // The run's stores as the sequential run leaves them after the last draw
  // taken.
  void hand_over() {
    if (held_ == nullptr) return;
    const int trial = run_s_.trial_counter;
    run_s_ = held_->s;
    run_s_.trial_counter = trial;
    run_random_ = held_->rng;
    held_->fit->hand_over();
  }

  // What the draws run ahead cost; once the workers have been joined.
  const TrialsAheadCounts& counts() const { return counts_; }

 private:
  std::unique_ptr<Lane> make_lane() {
    auto lane = std::make_unique<Lane>(*this);
    lane->s = run_s_;
    lane->fit = plan_.lane_fit(lane->s, lane->rng, lane->console, lane.get());
    return lane;
  }

  // The restart that a fit at the start of restart nrest, with nagree runs
  // before it agreeing in a row, ends after at the earliest: the one after
  // which NRNEED0 - 1 runs have agreed in a row, or nrest itself, should
  // its run fail. (A run that disagreed is seen here at once, several
  // restarts before the fit goes on past the predicted ones.)
  int earliest_end(int nrest, int nagree) const {
    return std::max(nrest, nrest - 1 + fewest_ - nagree);
  }

  // Restart nrest of the fit on lane l begins (its worker's thread): a fit
  // that the commit dropped gives up; one that will go on past the
  // restarts the next draw's start was predicted with drops that draw and
  // every one after it at once.
  void at_restart(Lane& l, int nrest, int nagree) {
    // No draw run ahead searches (draws_can_run_ahead): none reads the
    // outcome handed on from the draw before, which may be a guess.
    assert(
        !searches_due(l.s, plan_.refit, nrest, std::numeric_limits<double>::infinity(), 0.0).any());
    if (l.cancel.load(std::memory_order_relaxed)) throw FitCancelled{};
    const int earliest = earliest_end(nrest, nagree);
    l.earliest.store(earliest, std::memory_order_relaxed);
    const bool wrong = earliest > l.next_wrong_after.load(std::memory_order_relaxed);
    // The commit's own fit issues the draws whose lanes came free meanwhile.
    if (!wrong && !l.on_commit) return;
    bool dropped = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // The commit's copy of a draw taken over gives up once the worker has
      // ended it.
      if (l.rival != nullptr && l.rival->state == State::kDone) throw FitCancelled{};
      // Looked at again: the other lane of a race may have dropped them.
      if (wrong && !l.abandoned && earliest > l.next_wrong_after.load(std::memory_order_relaxed)) {
        // For both lanes of a race: the draws after it are dropped once.
        for (Lane* one : {&l, l.rival})
          if (one != nullptr)
            one->next_wrong_after.store(std::numeric_limits<int>::max(), std::memory_order_relaxed);
        if (lane_of(l.draw + 1) != nullptr) {
          ++counts_.missed;
          drop_from(l.draw + 1);
          dropped = true;
        }
      }
      if (l.on_commit) issue(trial_, false);
    }
    // The commit issues it again (rung with the mutex free: see fitted).
    if (dropped) done_.ring();
  }

  // The lane of `draw`, issued and not dropped; nullptr when there is
  // none. Needs mutex_ held.
  Lane* lane_of(long draw) {
    for (auto& l : lanes_)
      if (l->draw == draw && l->state != State::kFree && !l->abandoned && !l->copy) return l.get();
    return nullptr;
  }

  // Needs mutex_ held.
  Lane* free_lane() {
    for (auto& l : lanes_)
      if (l->state == State::kFree) return l.get();
    return nullptr;
  }

  // The issued lane of the earliest draw, which a worker fits next;
  // following the load, never the draw the commit waits for, which the
  // commit fits. Needs mutex_ held.
  Lane* first_issued() {
    Lane* first = nullptr;
    for (auto& l : lanes_) {
      if (l->state != State::kIssued || (follow_load_ && l->draw == next_draw_)) continue;
      if (first == nullptr || l->draw < first->draw) first = l.get();
    }
    return first;
  }

  // The restarts a draw is predicted to end after: the count most draws
  // taken so far ended after, the fewest possible until then; at least
  // those its fit will end after at the earliest, when it is fitting.
  // Needs mutex_ held.
  int predicted_restarts(const Lane& l) const {
    int best = fewest_;
    for (int r = 0; r <= most_predicted_; ++r)
      if (restart_counts_[static_cast<size_t>(r)] > restart_counts_[static_cast<size_t>(best)])
        best = r;
    const int earliest =
        l.state == State::kRunning ? l.earliest.load(std::memory_order_relaxed) : 0;
    return std::max(best, std::min(earliest, most_predicted_));
  }

  // Where the stream is after the draw of lane l when its fit ends after
  // `restarts` restarts: its pseudo data and simplices replayed on the
  // predictor from its start. Needs mutex_ held (the work of issue).
  RandomState predicted_end(const Lane& l, int restarts) {
    Lane& p = *predictor_;
    p.rng = l.start;
    make_pseudo_data(p.s, plan_.base, [&p] { return ran_uniform(p.rng); });
    FitOutcome handed = true_handed_;
    set_start_point(plan_.start, p.s.NQ, handed.est);
    p.fit->replay_draws(plan_.refit, handed, restarts);
    p.console.clear();
    return p.rng;
  }

  // Issues the draws after the last one issued on the free lanes, up to
  // the last trial: the first one the commit waits for from its true
  // start, the others from the predicted end of the one before, as many as
  // may run ahead (look_at_load, when `look`); a lane whose fit ended
  // part way gets its fit made anew. Needs mutex_ held.
  void issue(int trial, bool look = true) {
    bool issued = false;
    // Not while the commit fits with its helper threads, which a look
    // would count as other programs'.
    if (look) look_at_load();
    // The draws run ahead now.
    int fitting_ahead = 0;
    for (auto& l : lanes_) {
      if (l->abandoned || l->state == State::kFree || l->state == State::kHeld) continue;
      if (l->draw > next_draw_ && l->state != State::kDone) ++fitting_ahead;
    }
    for (;;) {
      const long ahead = next_issue_ - next_draw_;
      if (stopping_ || trial + ahead > run_s_.NBOOT) break;
      if (ahead > 0 && fitting_ahead >= limit_) break;
      Lane* l = free_lane();
      if (l == nullptr) break;
      RandomState start = true_start_;
      const FitOutcome* handed = &true_handed_;
      if (ahead > 0) {
        // From the draw before it, which is issued and not dropped: where
        // it ended, when it has; else where it is predicted to end.
        Lane& before = *lane_of(next_issue_ - 1);
        if (before.state == State::kDone && before.fault == nullptr) {
          start = before.rng;
          handed = &before.result.fit;
        } else {
          const int restarts = predicted_restarts(before);
          start = predicted_end(before, restarts);
          before.next_wrong_after.store(restarts, std::memory_order_relaxed);
        }
      }
      reset_lane(*l, next_issue_, start, *handed, static_cast<int>(trial + ahead));
      ++next_issue_;
      // The commit fits the draw it waits for itself (take).
      if (ahead > 0) {
        ++fitting_ahead;
        issued = true;
      }
    }
    if (issued) work_.ring();
  }

  // Lane l set for `draw`, from `start` with the outcome `handed`, its
  // records for `trial`, its fit made anew if it ended part way: issued,
  // with nothing of its last draw left. Needs mutex_ held.
  void reset_lane(Lane& l, long draw, const RandomState& start, const FitOutcome& handed,
                  int trial) {
    if (l.rebuild) {
      l.fit = plan_.lane_fit(l.s, l.rng, l.console, &l);
      l.rebuild = false;
    }
    l.draw = draw;
    l.start = start;
    l.handed = handed;
    l.trial = trial;
    l.abandoned = false;
    l.rival = nullptr;
    l.copy = false;
    l.cancelled = false;
    l.fault = nullptr;
    l.cancel.store(false, std::memory_order_relaxed);
    l.next_wrong_after.store(std::numeric_limits<int>::max(), std::memory_order_relaxed);
    l.earliest.store(0, std::memory_order_relaxed);
    l.state = State::kIssued;
  }

  // The draws that may run ahead: following the load, as the load
  // follower has them, from the processors to spare besides the one that
  // fits the draw the commit waits for; else one for every worker but
  // one. (Whether the commit fits that draw itself or waits while a worker
  // fits it, the workers' threads and the commit's keep every processor
  // busy but none twice.) Needs mutex_ held.
  void look_at_load() {
    if (!follow_load_) {
      limit_ = static_cast<int>(threads_.size()) - 1;
      return;
    }
    // The run's own threads ready to run: this one and every worker that
    // fits.
    int own = 1;
    for (auto& l : lanes_)
      if (l->state == State::kRunning && !l->on_commit) ++own;
    limit_ = follower_.limit(own, worker_clocks_);
  }

  // Drops every draw from `draw` on: each one not yet fitting goes at
  // once, each one fitting when its worker has given it up. Needs mutex_
  // held.
  void drop_from(long draw) {
    for (auto& l : lanes_) {
      if (l->draw < draw || l->abandoned) continue;
      switch (l->state) {
        case State::kIssued:
          l->state = State::kFree;
          ++counts_.dropped;
          break;
        case State::kRunning:
          l->abandoned = true;
          l->cancel.store(true, std::memory_order_relaxed);
          break;
        case State::kDone:
          l->state = State::kFree;
          ++counts_.dropped;
          counts_.dropped_cpu_seconds += 1e-9 * static_cast<double>(l->cpu_ns);
          if (l->fault != nullptr) l->rebuild = true;
          break;
        case State::kFree:
        case State::kHeld:
          break;
      }
    }
    next_issue_ = draw;
  }

  // The draw after the one just taken, when it was issued from a predicted
  // start: kept while its start is the true one, else dropped at once with
  // every draw after it. Needs mutex_ held.
  void judge_next() {
    Lane* l = lane_of(next_draw_);
    if (l == nullptr) return;
    if (same_stream(l->start, true_start_)) return;
    ++counts_.missed;
    drop_from(next_draw_);
  }

  // A worker's loop: the next issued draw, fitted without the mutex.
  void serve() {
    // Following the load, the draws run ahead take only the processors
    // that nothing else wants: neither the commit's own thread, which fits
    // the draw it waits for, nor other programs lose theirs to them.
    if (follow_load_) lower_thread_priority();
    const clockid_t clock = thread_cpu_clock();
    std::unique_lock<std::mutex> lock(mutex_);
    worker_clocks_.push_back(clock);
    for (;;) {
      Lane* l = nullptr;
      while (!stopping_ && (l = first_issued()) == nullptr) {
        const std::uint32_t seen = work_.rung();
        lock.unlock();
        work_.wait(seen);
        lock.lock();
      }
      if (stopping_) return;
      begin_fit(*l, clock, false);
      lock.unlock();
      fit_on(*l);
      lock.lock();
      fitted(*l);
      // Rung with the mutex free: the commit, woken at the program's
      // priority, takes the processor of a worker at the lowest at once,
      // and would then wait for the mutex that the worker still held until
      // the worker got a processor again.
      lock.unlock();
      done_.ring();
      lock.lock();
    }
  }

  // Lane l's fit begins on the thread whose processor clock this is.
  // Needs mutex_ held.
  void begin_fit(Lane& l, clockid_t clock, bool on_commit) {
    l.state = State::kRunning;
    l.on_commit = on_commit;
    l.clock = clock;
    l.began_ns = follower_.now_ns();
    l.began_cpu_ns = cpu_ns_of(clock);
    l.watched_ns = -1;
  }

  // Lane l's fit has ended, or given up; the commit is to be woken
  // (done_). Needs mutex_ held.
  void fitted(Lane& l) {
    if (!l.cancelled) ++counts_.fitted;
    if (l.cancelled || l.fault != nullptr) l.rebuild = true;
    if (l.abandoned) {
      l.state = State::kFree;
      l.abandoned = false;
      ++counts_.dropped;
      counts_.dropped_cpu_seconds += 1e-9 * static_cast<double>(l.cpu_ns);
    } else {
      l.state = State::kDone;
    }
  }

  // Fits the draw of lane l, which the commit waits for, on the commit's
  // own thread, without the mutex.
  void fit_here(Lane& l, std::unique_lock<std::mutex>& lock) {
    begin_fit(l, thread_cpu_clock(), true);
    ++counts_.fitted_by_commit;
    // With the helper threads of the run's own fits, as one after another,
    // where no draw may run ahead, and where other work has the workers'
    // processors: a draw whose worker lost its processor (its copy), or
    // workers short of processors (LoadFollower::workers_short). Else
    // beside the draws ahead they would take the processors that the
    // workers fit those on (at the lowest priority, following the load),
    // where each processor a worker has fits a whole draw, and a helper
    // adds much less than that (the fits go about kSequentialGain times as
    // fast on the commit's thread and its helpers together as on one
    // thread).
    const bool helped = limit_ == 0 || l.copy || follower_.workers_short();
    lock.unlock();
    l.fit->use_helpers(helped);
    fit_on(l);
    l.fit->use_helpers(false);
    lock.lock();
    fitted(l);
  }

  // Whether the worker that fits lane l, the draw that the commit waits
  // for, lost its processor to other work. Needs mutex_ held.
  bool lost_processor(const Lane& l) {
    const std::int64_t now = follower_.now_ns(), cpu = cpu_ns_of(l.clock);
    FitProgress progress{now - l.began_ns, cpu - l.began_cpu_ns};
    if (l.watched_ns >= 0) {
      progress.watched_wall_ns = now - l.watched_ns;
      progress.watched_cpu_ns = cpu - l.watched_cpu_ns;
    }
    return LoadFollower::lost_processor(progress, fit_cpu_ns_);
  }

  // The commit waits for the worker that fits lane l, the draw it waits
  // for, to end it or drop it, and looks at its progress again after a
  // while; the wait counts what the worker did not fit meanwhile. Needs
  // mutex_ held.
  void wait_for_worker(Lane& l, std::unique_lock<std::mutex>& lock) {
    const clockid_t clock = l.clock;
    const std::int64_t wall = now_ns(), cpu = cpu_ns_of(clock);
    const bool watched = l.watched_ns >= 0;
    if (!watched) {
      l.watched_ns = follower_.now_ns();
      l.watched_cpu_ns = cpu;
    }
    const std::uint32_t seen = done_.rung();
    lock.unlock();
    done_.wait(seen, LoadFollower::watch_interval(fit_cpu_ns_, watched).count());
    lock.lock();
    const std::int64_t waited = now_ns() - wall;
    counts_.waited_seconds += 1e-9 * static_cast<double>(waited);
    // Not following the load, the run was given its workers whatever the
    // load: a worker that shares its processor keeps the commit waiting,
    // and running ahead is not given up for that.
    if (follow_load_) idle_wait_ns_ += std::max<std::int64_t>(waited - (cpu_ns_of(clock) - cpu), 0);
  }

  // The draw of lane l, which a worker fits and which the commit waits
  // for, fitted also on the commit's own thread, from its start, on a
  // copy of the lane: the first of the two to end is the lane of the
  // draw. The worker's fit goes on meanwhile; the copy gives up at its
  // next restart once the worker has ended it, and the worker's fit
  // before its next evaluation once the copy has. Needs mutex_ held.
  void race(Lane& l, std::unique_lock<std::mutex>& lock) {
    Lane* here = free_lane();
    if (here == nullptr) {
      lanes_.push_back(make_lane());
      here = lanes_.back().get();
    }
    reset_lane(*here, l.draw, l.start, l.handed, l.trial);
    here->next_wrong_after.store(l.next_wrong_after.load(std::memory_order_relaxed),
                                 std::memory_order_relaxed);
    here->copy = true;
    here->rival = &l;
    l.rival = here;
    ++counts_.taken_over;
    fit_here(*here, lock);
    l.rival = here->rival = nullptr;
    here->copy = false;
    if (l.state == State::kDone || here->cancelled) {
      // The worker ended it first.
      here->state = State::kFree;
      lost_copies_ns_ += here->cpu_ns;
    } else {
      l.abandoned = true;
      l.cancel.store(true, std::memory_order_relaxed);
    }
  }

  // Fits the lane's draw: everything it writes is the lane's own.
  void fit_on(Lane& l) {
    const std::int64_t cpu = thread_cpu_ns();
    l.console.clear();
    l.rng = l.start;
    l.result.fit = l.handed;
    try {
      fit_draw(
          plan_, l.s, l.rng,
          [&l](const FitChoice& choice, FitOutcome& fit) { l.fit->fit(choice, fit); },
          l.result.fit);
      take_results(l.s, l.trial, l.result);
    } catch (const FitCancelled&) {
      l.cancelled = true;
    } catch (...) {
      l.fault = std::current_exception();
    }
    l.cpu_ns = thread_cpu_ns() - cpu;
  }

  FitState& run_s_;
  RandomState& run_random_;
  const DrawPlan& plan_;

  std::mutex mutex_;
  Doorbell work_;  // the workers wait for issued draws
  Doorbell done_;  // the commit waits for fitted draws
  bool stopping_ = false;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::vector<std::thread> threads_;

  long next_draw_ = 0;      // the next draw to take
  long next_issue_ = 0;     // the next draw to issue
  RandomState true_start_;  // where the last draw taken ended
  FitOutcome true_handed_;  // its outcome
  Lane* held_ = nullptr;    // the lane of the last draw taken

  int fewest_ = 1;
  int most_predicted_ = 0;
  std::vector<long> restart_counts_;  // draws taken, by their fit's restarts
  std::unique_ptr<Lane> predictor_;
  std::unique_ptr<TrialsAheadCheck> checker_;
  // The processor time of a fit taken (a moving average; 0 before the
  // first), and of all fits taken.
  std::int64_t fit_cpu_ns_ = 0;
  std::int64_t taken_cpu_ns_ = 0;
  // What running ahead lost besides the draws dropped: the processor time
  // of the commit's copies of draws taken over that their workers ended
  // first, and the commit's time waiting for a worker beyond what that
  // worker fitted meanwhile.
  std::int64_t lost_copies_ns_ = 0;
  std::int64_t idle_wait_ns_ = 0;
  int trial_ = 0;  // the trial of the draw the commit waits for
  const bool follow_load_;
  LoadFollower follower_;
  std::vector<clockid_t> worker_clocks_;  // of the workers' processor time
  int limit_ = 0;  // draws that may run ahead (look_at_load)
  TrialsAheadCounts counts_;
};

TrialsAhead::TrialsAhead(FitState& s, RandomState& random, Console& console, const DrawPlan& plan,
                         const TrialsAheadSettings& settings, const FitOutcome& last)
    : s_(s), random_(random), console_(console), plan_(plan), settings_(settings), handed_(last) {
  const int threads = std::clamp(settings.workers, 1, kMaxTrialWorkers);
  if (threads > 1 && plan.lane_fit && s.NBOOT > 2 && draws_can_run_ahead(s, plan.refit)) {
    LoadProbe& load = settings.load != nullptr ? *settings.load : machine_load();
    ahead_ = std::make_unique<Ahead>(*this, threads, settings.check, settings.follow_load, load);
    if (!ahead_->running()) ahead_.reset();
  }
}

TrialsAhead::~TrialsAhead() { finish_workers(); }

void TrialsAhead::finish_workers() noexcept {
  if (!ahead_) return;
  ahead_->stop();
  if (settings_.counts != nullptr) {
    *settings_.counts = ahead_->counts();
    settings_.counts->gave_up = gave_up_;
  }
  ahead_.reset();
}

void TrialsAhead::finish() {
  if (!ahead_ || finished_) return;
  ahead_->stop_soon();
  ahead_->hand_over();
  finished_ = true;
}

const TrialDraw& TrialsAhead::next() {
  if (!ahead_ || finished_) return next_one_after_another();
  Ahead::Lane& lane = ahead_->take(s_.trial_counter);
  if (lane.fault != nullptr) {
    // The run's stores become what the sequential run has before this
    // draw, which it then makes as the sequential run does: its console
    // text, its fault and the fit state that the fault leaves are the
    // sequential run's. (A fault of the lane alone, one of its
    // resources, lets the run go on, one draw after another.)
    finish();
    return next_one_after_another();
  }
  const std::string& text = lane.console.output();
  if (!text.empty()) console_.write(text);
  draw_ = std::move(lane.result);
  handed_ = draw_.fit;
  if (ahead_->not_paying()) {
    // The fits go on one after another on the run's stores, with their own
    // helper threads.
    finish();
    gave_up_ = true;
  }
  return draw_;
}

const TrialDraw& TrialsAhead::next_one_after_another() {
  fit_draw(plan_, s_, random_, plan_.fit, handed_);
  draw_.fit = handed_;
  take_results(s_, s_.trial_counter, draw_);
  return draw_;
}

}  // namespace dorek
