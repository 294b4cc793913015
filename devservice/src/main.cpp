// devservice: a local stand-in of the Skrivo web service for development and tests.
#include "options.hpp"
#include "service.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <stdexcept>
#include <thread>

int main(int argc, char** argv) {
  using namespace devservice;
  const auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (std::holds_alternative<HelpRequested>(parsed)) {
    std::cout << usage_text;
    return 0;
  }
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << "devservice: " << error->message << "\n" << usage_text;
    return 2;
  }
  const Options& options = std::get<Options>(parsed);

  // Signals are taken by one thread with sigwait, so stopping never runs inside a handler.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  try {
    if (options.db != ":memory:") {
      const auto folder = std::filesystem::path(options.db).parent_path();
      if (!folder.empty()) std::filesystem::create_directories(folder);
    }
    Service service(options);
    const int port = service.bind(options.port);
    if (port <= 0) {
      std::cerr << "devservice: cannot listen on 127.0.0.1:" << options.port << "\n";
      return 1;
    }
    // The server may not be accepting yet when a signal comes, and a stop before that is
    // lost; so the stopper repeats the stop until run() has returned.
    std::atomic<bool> finished{false};
    std::thread stopper([&service, &finished, stop_signals] {
      int signal_number = 0;
      sigwait(&stop_signals, &signal_number);
      while (!finished.load()) {
        service.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    std::printf("devservice listening on http://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    service.run();
    finished.store(true);
    pthread_kill(stopper.native_handle(), SIGTERM);  // wakes the stopper if no signal came
    stopper.join();
  } catch (const std::exception& e) {
    std::cerr << "devservice: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
