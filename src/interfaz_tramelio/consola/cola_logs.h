// The log queue: every text bound for the window's console, in the order it
// was put in. Many producers (the window's `log`, the engine's output during
// a task, on the task's thread and on the download pool's threads, a failure
// report), one consumer: the UI thread's drain. No size limit: a burst is
// shown whole at the next drain.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace interfaz_tramelio {

class ColaLogs {
 public:
  // Any thread.
  void poner(std::string texto);
  // What is queued now, oldest first; never waits for more.
  std::vector<std::string> tomar_todo();

 private:
  std::mutex m_;
  std::deque<std::string> textos_;
};

}  // namespace interfaz_tramelio
