// Threads that run the independent parts of one piece of work side by
// side, for work whose result must not depend on how it was split: each
// part writes only its own data, and the caller reads them after run()
// returns, as if the parts had run one after another.
//
// The pool belongs to one run (the program's run record holds it); the
// threads wait between pieces of work and end with the pool. They are
// started with every signal blocked, so that a stop signal always reaches
// the program's own thread, which holds such signals while it puts its
// outputs in place.
#ifndef DOREK_NUMERICS_WORKER_POOL_H_
#define DOREK_NUMERICS_WORKER_POOL_H_

#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace dorek {

class WorkerPool {
 public:
  // A pool of `helpers` threads besides the caller's (0: every part runs
  // on the calling thread).
  explicit WorkerPool(int helpers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Parts that can run at once: the helpers and the calling thread.
  int width() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs part(0) .. part(n - 1): part 0 on the calling thread, the others
  // on the helpers; returns when all have ended. An exception of a part is
  // thrown here once every part has ended (that of the lowest part when
  // several throw). With more parts than width(), or called while the pool
  // is busy (from a part, or from another thread), it runs the parts one
  // after another on the calling thread.
  template <class F>
  void run(int n, F& part) {
    run_parts(n, &part, [](void* p, int i) { (*static_cast<F*>(p))(i); });
  }

 private:
  using Call = void (*)(void*, int);
  void run_parts(int n, void* target, Call call);
  void serve(int index);

  std::vector<std::thread> threads_;
  std::vector<std::exception_ptr> errors_;
  // Raised once for each piece of work (and for the end of the pool); the
  // helpers wait on it.
  std::atomic<std::uint32_t> generation_{0};
  // Helpers not yet through the current piece; the caller waits on it.
  std::atomic<std::uint32_t> pending_{0};
  int parts_ = 0;
  void* target_ = nullptr;
  Call call_ = nullptr;
  bool stopping_ = false;
  std::atomic<bool> busy_{false};
};

// Helper threads for a run's pool: one fewer than the processors the
// program may use (at least 0), at most `most`.
int helper_threads(int most);

}  // namespace dorek

#endif  // DOREK_NUMERICS_WORKER_POOL_H_
