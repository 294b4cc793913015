// The devservice HTTP server: the JSON API under /api/v1, the web app's connect page and
// word pages, and (when enabled) the test-control endpoints under /__test/.
#pragma once

#include "options.hpp"

#include <memory>

namespace devservice {

class Service {
 public:
  // Opens the database and the dictionary. Throws std::runtime_error when the database
  // cannot be opened; a missing dictionary only leaves cards without meanings.
  explicit Service(const Options& options);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds 127.0.0.1 on `port` (0: any free port); answers the bound port, or -1.
  int bind(int port);
  // Serves until stop() is called. Call after bind().
  void run();
  void stop();
  bool running() const;

  bool has_dictionary() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devservice
