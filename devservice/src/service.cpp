#include "service.hpp"

#include "control.hpp"
#include "crypto.hpp"
#include "html.hpp"
#include "store.hpp"
#include "text.hpp"
#include "wordnet.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <mutex>
#include <regex>
#include <thread>

namespace devservice {

using json = nlohmann::json;

namespace {

constexpr std::size_t max_body_bytes = 256 * 1024;
constexpr std::int64_t refresh_token_days = 30;
constexpr std::int64_t code_seconds_default = 60;
constexpr std::size_t most_words_per_request = 50;
constexpr std::size_t most_card_words = 10;
constexpr std::size_t longest_headword = 200;
constexpr std::size_t longest_memo = 500;
constexpr std::size_t longest_hint = 2000;
constexpr const char* raw_marker = "X-Devservice-Raw";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void send_json(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(dump(body), "application/json");
}

void send_error(httplib::Response& res, int status, std::string_view code,
                std::string_view message) {
  send_json(res, status, json{{"code", code}, {"message", message}});
}

void send_html(httplib::Response& res, int status, const std::string& page) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_header(
      "Content-Security-Policy",
      "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' http://127.0.0.1:*");
  res.set_content(page, "text/html; charset=utf-8");
}

std::string_view default_code(int status) {
  switch (status) {
    case 400:
      return "bad_request";
    case 401:
      return "unauthorized";
    case 403:
      return "forbidden";
    case 404:
      return "not_found";
    case 405:
      return "method_not_allowed";
    case 408:
      return "request_timeout";
    case 413:
      return "payload_too_large";
    case 414:
      return "uri_too_long";
    case 415:
      return "unsupported_media_type";
    case 416:
      return "range_not_satisfiable";
    case 431:
      return "headers_too_large";
    case 500:
      return "internal_error";
    default:
      return status < 500 ? "bad_request" : "internal_error";
  }
}

// Closes the server side of the connection this request arrived on, without an answer.
// The socket is found by its two ports; writing the answer afterwards fails quietly.
void drop_connection(const httplib::Request& req) {
  const long open_max = sysconf(_SC_OPEN_MAX);
  const int limit = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
  for (int fd = 0; fd < limit; ++fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_length = sizeof local;
    socklen_t peer_length = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0 ||
        local.ss_family != AF_INET)
      continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0 ||
        peer.ss_family != AF_INET)
      continue;
    const auto* local4 = reinterpret_cast<const sockaddr_in*>(&local);
    const auto* peer4 = reinterpret_cast<const sockaddr_in*>(&peer);
    if (ntohs(local4->sin_port) == req.local_port && ntohs(peer4->sin_port) == req.remote_port) {
      linger hard_close{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard_close, sizeof hard_close);
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Settings that the test control may change while the service runs.
struct Tunables {
  std::int64_t access_ms = 3600 * 1000;
  std::int64_t refresh_ms = refresh_token_days * 24 * 3600 * 1000;
  std::int64_t code_ms = code_seconds_default * 1000;
  std::int64_t job_polls = 2;
  bool jobs_fail = false;
  NotebooksShape notebooks_shape = NotebooksShape::array;
  bool auto_allow = false;
};

Tunables tunables_from(const Options& options) {
  Tunables t;
  t.access_ms = options.access_token_seconds * 1000;
  t.job_polls = options.job_polls;
  t.notebooks_shape = options.notebooks_shape;
  t.auto_allow = options.auto_allow;
  return t;
}

json tunables_json(const Tunables& t) {
  return json{{"accessTokenSeconds", t.access_ms / 1000},
              {"refreshTokenSeconds", t.refresh_ms / 1000},
              {"codeSeconds", t.code_ms / 1000},
              {"jobPolls", t.job_polls},
              {"jobOutcome", t.jobs_fail ? "failed" : "done"},
              {"notebooksShape", t.notebooks_shape == NotebooksShape::items ? "items" : "array"},
              {"autoAllow", t.auto_allow}};
}

json session_json(const IssuedSession& session) {
  return json{
      {"accessToken", session.access_token},
      {"tokenType", "Bearer"},
      {"expiresIn", static_cast<std::uint64_t>(session.expires_in < 0 ? 0 : session.expires_in)},
      {"refreshToken", session.refresh_token},
      {"user",
       {{"id", session.user.id},
        {"email", session.user.email},
        {"displayName", session.user.display_name}}}};
}

json notebook_json(const Notebook& notebook) {
  return json{{"id", notebook.id},
              {"title", notebook.title},
              {"sourceLang", notebook.source_lang},
              {"targetLang", notebook.target_lang},
              {"isDefault", notebook.is_default},
              {"wordCount", notebook.word_count},
              {"createdAt", notebook.created_at}};
}

// A string member of a JSON object, or nothing when it is missing or not a string.
std::optional<std::string> string_member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool is_loopback_callback(const std::string& uri) {
  static const std::regex pattern("^http://127\\.0\\.0\\.1:([0-9]{1,5})/callback$");
  std::smatch match;
  if (!std::regex_match(uri, match, pattern)) return false;
  const int port = std::stoi(match[1].str());
  return port >= 1 && port <= 65535 && match[1].str()[0] != '0';
}

struct ConnectRequest {
  std::string redirect_uri;
  std::string state;
  std::string challenge;
};

std::variant<ConnectRequest, std::string> read_connect_request(const httplib::Request& req) {
  const auto param = [&](const char* name) -> std::optional<std::string> {
    if (!req.has_param(name)) return std::nullopt;
    return req.get_param_value(name);
  };
  const auto redirect = param("redirect_uri");
  if (!redirect || !is_loopback_callback(*redirect)) {
    return std::string("The return address must be exactly http://127.0.0.1:<port>/callback.");
  }
  const auto state = param("state");
  if (!state || state->empty() || state->size() > 1024)
    return std::string("The state value is missing or too long.");
  const auto method = param("code_challenge_method");
  if (!method || *method != "S256") return std::string("The code challenge method must be S256.");
  const auto challenge = param("code_challenge");
  if (!challenge || challenge->size() != 43 || !is_pkce_value(*challenge)) {
    return std::string("The code challenge must be 43 characters of base64url.");
  }
  return ConnectRequest{*redirect, *state, *challenge};
}

std::string hidden(const char* name, const std::string& value) {
  return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" +
         html::escape(value) + "\">";
}

}  // namespace

struct Service::Impl {
  using Route =
      std::function<void(const httplib::Request&, httplib::Response&, const std::smatch&)>;
  struct RouteEntry {
    std::string method;
    std::regex pattern;
    Route handler;
  };

  explicit Impl(const Options& opts)
      : options(opts), store(opts.db), tunables(tunables_from(opts)) {
    wordnet = WordNet::open(opts.wordnet_dir);
    if (!wordnet) {
      std::cerr << "devservice: WordNet files not found in " << opts.wordnet_dir
                << "; cards will come back without meanings\n";
    }
    store.seed_if_empty(now_ms());
    add_routes();
    configure_server();
  }

  Options options;
  Store store;
  std::unique_ptr<WordNet> wordnet;
  httplib::Server server;
  std::vector<RouteEntry> routes;
  Faults faults;
  RequestLog log;
  std::mutex tunables_mutex;
  Tunables tunables;
  std::mutex idempotency_mutex;

  Tunables current() {
    std::lock_guard lock(tunables_mutex);
    return tunables;
  }

  void configure_server() {
    server.new_task_queue = [] { return new httplib::ThreadPool(24); };
    server.set_payload_max_length(max_body_bytes);
    server.set_keep_alive_timeout(2);
    const auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
      handle(req, res);
    };
    // A POST without Content-Length (and not chunked) carries no body; the server library
    // would refuse it before routing, so it is served from here with an empty body.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      const bool may_have_body = req.method == "POST" || req.method == "PUT" ||
                                 req.method == "PATCH" || req.method == "DELETE";
      if (may_have_body && !req.has_header("Content-Length") &&
          !req.has_header("Transfer-Encoding")) {
        handle(req, res);
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get(".*", dispatch);
    server.Post(".*", dispatch);
    server.Put(".*", dispatch);
    server.Patch(".*", dispatch);
    server.Delete(".*", dispatch);
    server.Options(".*", dispatch);
    // Answers go out whole at once: without this, a head and a body written apart wait for the
    // client's delayed acknowledgement, some 40 ms on every request over a kept connection.
    server.set_socket_options([](socket_t sock) {
      httplib::default_socket_options(sock);
      int on = 1;
      setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
          if (res.has_header(raw_marker)) {
            res.headers.erase(raw_marker);
            return httplib::Server::HandlerResponse::Handled;
          }
          if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          send_error(res, res.status, default_code(res.status), "the request could not be served");
          return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
          std::string message = "unexpected failure";
          try {
            if (error) std::rethrow_exception(error);
          } catch (const std::exception& e) {
            message = e.what();
          } catch (...) {
          }
          std::cerr << "devservice: " << message << "\n";
          send_error(res, 500, "internal_error", "the service failed to answer");
        });
  }

  void route(const std::string& method, const std::string& pattern, Route handler) {
    routes.push_back({method, std::regex(pattern), std::move(handler)});
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    if (options.test_control && req.path.starts_with("/__test/")) {
      handle_control(req, res);
      return;
    }
    record(req);
    std::optional<FaultRule> fault = faults.take(req.method, req.path);
    if (fault && apply_fault(*fault, req, res)) return;
    // The work is done; only its answer goes missing, as when a connection breaks on the way back.
    serve(req, res);
    if (fault && fault->action == FaultAction::lose_answer) {
      drop_connection(req);
      res.set_header(raw_marker, "1");
    }
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    bool path_known = false;
    for (const auto& entry : routes) {
      std::smatch match;
      if (!std::regex_match(req.path, match, entry.pattern)) continue;
      path_known = true;
      if (entry.method == req.method || (entry.method == "GET" && req.method == "HEAD")) {
        entry.handler(req, res, match);
        return;
      }
    }
    if (path_known) {
      send_error(res, 405, "method_not_allowed", "this path does not take " + req.method);
    } else {
      send_error(res, 404, "not_found", "no such path");
    }
  }

  void record(const httplib::Request& req) {
    RecordedRequest entry;
    entry.method = req.method;
    entry.path = req.path;
    const auto question = req.target.find('?');
    if (question != std::string::npos) entry.query = req.target.substr(question + 1);
    for (const auto& [name, value] : req.headers) {
      if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
          name == "LOCAL_PORT")
        continue;
      entry.headers.emplace_back(name, value);
    }
    entry.body = req.body;
    entry.time_ms = now_ms();
    log.add(std::move(entry));
  }

  // Answers true when the fault has answered the request.
  bool apply_fault(const FaultRule& fault, const httplib::Request& req, httplib::Response& res) {
    if (fault.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.delay_ms));
    switch (fault.action) {
      case FaultAction::pass:
      case FaultAction::lose_answer:
        return false;
      case FaultAction::respond: {
        json body{{"message", "scripted fault"}};
        if (fault.code) body["code"] = *fault.code;
        send_json(res, fault.status, body);
        return true;
      }
      case FaultAction::empty:
        res.status = fault.status;
        res.body.clear();
        if (fault.status >= 400) res.set_header(raw_marker, "1");
        return true;
      case FaultAction::non_json:
        res.status = fault.status;
        res.set_content("<html><body>scripted fault: not JSON</body></html>", "text/html");
        return true;
      case FaultAction::drop:
        drop_connection(req);
        res.status = 500;
        res.set_header(raw_marker, "1");
        return true;
    }
    return false;
  }

  // ---- helpers for API handlers ----

  std::optional<json> read_json(const httplib::Request& req, httplib::Response& res) {
    if (req.body.empty()) {
      send_error(res, 400, "invalid_json", "the request body must be a JSON object");
      return std::nullopt;
    }
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded()) {
      send_error(res, 400, "invalid_json", "the request body is not valid JSON");
      return std::nullopt;
    }
    if (!body.is_object()) {
      send_error(res, 400, "invalid_request", "the request body must be a JSON object");
      return std::nullopt;
    }
    return body;
  }

  std::optional<Caller> authorize(const httplib::Request& req, httplib::Response& res) {
    const std::string header = req.get_header_value("Authorization");
    const auto reject = [&](std::string_view code, std::string_view message) {
      res.set_header("WWW-Authenticate", "Bearer");
      send_error(res, 401, code, message);
      return std::nullopt;
    };
    if (header.size() < 7 || lower_ascii(header.substr(0, 7)) != "bearer ") {
      return reject("unauthorized", "a bearer token is required");
    }
    const std::string token = header.substr(7);
    if (token.empty()) return reject("unauthorized", "a bearer token is required");
    auto caller = store.authenticate(token, now_ms());
    if (!caller) return reject("invalid_token", "the access token is unknown, expired or revoked");
    return caller;
  }

  // Runs `produce` once per Idempotency-Key: a repeated key from the same user on the same
  // endpoint gets the first answer again and creates nothing.
  void idempotent(const httplib::Request& req, httplib::Response& res, const Caller& caller,
                  const json& body, const std::function<void()>& produce) {
    const std::string key = req.get_header_value("Idempotency-Key");
    if (!req.has_header("Idempotency-Key")) {
      produce();
      return;
    }
    const bool printable =
        std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
    if (key.empty() || key.size() > 255 || !printable) {
      send_error(res, 400, "invalid_idempotency_key",
                 "Idempotency-Key must be 1 to 255 visible ASCII characters");
      return;
    }
    const std::string endpoint = req.method + " " + req.path;
    std::lock_guard lock(idempotency_mutex);
    if (const auto stored = store.stored_answer(caller.user_id, endpoint, key)) {
      if (json::parse(stored->request_body, nullptr, false) != body) {
        send_error(res, 422, "idempotency_key_reused",
                   "this Idempotency-Key was used with another request body");
        return;
      }
      res.status = stored->status;
      res.set_header("Idempotent-Replayed", "true");
      res.set_content(stored->body, "application/json");
      return;
    }
    produce();
    if (res.status < 500) {
      store.store_answer(caller.user_id, endpoint, key,
                         StoredAnswer{dump(body), res.status, res.body}, now_ms());
    }
  }

  // ---- routes ----

  void add_routes() {
    route("POST", "/api/v1/auth/desktop/token",
          [this](auto& req, auto& res, auto&) { token_exchange(req, res); });
    route("POST", "/api/v1/auth/refresh",
          [this](auto& req, auto& res, auto&) { refresh(req, res); });
    route("POST", "/api/v1/auth/logout", [this](auto& req, auto& res, auto&) { logout(req, res); });
    route("GET", "/api/v1/notebooks",
          [this](auto& req, auto& res, auto&) { list_notebooks(req, res); });
    route("POST", "/api/v1/ai/cards",
          [this](auto& req, auto& res, auto&) { start_cards(req, res); });
    route("GET", "/api/v1/ai/jobs/([^/]+)",
          [this](auto& req, auto& res, auto& m) { poll_job(req, res, m[1].str()); });
    route("POST", "/api/v1/notebooks/([^/]+)/words",
          [this](auto& req, auto& res, auto& m) { add_words(req, res, m[1].str()); });
    route("GET", "/connect-desktop",
          [this](auto& req, auto& res, auto&) { connect_page(req, res); });
    route("POST", "/connect-desktop",
          [this](auto& req, auto& res, auto&) { connect_decision(req, res); });
    route("GET", "/", [this](auto& req, auto& res, auto&) { home_page(req, res); });
    route("GET", "/words/([^/]+)",
          [this](auto& req, auto& res, auto& m) { word_page(req, res, m[1].str()); });
  }

  void token_exchange(const httplib::Request& req, httplib::Response& res) {
    const auto body = read_json(req, res);
    if (!body) return;
    const auto code = string_member(*body, "code");
    const auto verifier = string_member(*body, "codeVerifier");
    const auto redirect = string_member(*body, "redirectUri");
    if (!code || code->empty() || !verifier || !redirect) {
      send_error(res, 400, "invalid_request", "code, codeVerifier and redirectUri must be strings");
      return;
    }
    const auto device_it = body->find("device");
    if (device_it == body->end() || !device_it->is_object()) {
      send_error(res, 400, "invalid_request", "device must be an object");
      return;
    }
    const auto platform = string_member(*device_it, "platform");
    const auto device_id = string_member(*device_it, "deviceId");
    const auto device_name = string_member(*device_it, "deviceName");
    const auto app_version = string_member(*device_it, "appVersion");
    if (!platform || !device_id || device_id->empty() || device_id->size() > 200 || !device_name ||
        !app_version) {
      send_error(res, 400, "invalid_request",
                 "device needs the strings platform, deviceId, deviceName and appVersion");
      return;
    }
    const std::int64_t now = now_ms();
    const auto issued = store.take_code(*code);
    if (!issued || issued->used || issued->expires_at <= now) {
      send_error(res, 400, "invalid_grant", "the code is unknown, already used or expired");
      return;
    }
    if (issued->redirect_uri != *redirect) {
      send_error(res, 400, "invalid_grant",
                 "redirectUri differs from the one the code was issued for");
      return;
    }
    if (!pkce_s256_matches(*verifier, issued->challenge)) {
      send_error(res, 400, "invalid_grant", "the code verifier does not match the code challenge");
      return;
    }
    store.record_device(issued->user_id, *platform, *device_id, *device_name, *app_version, now);
    const Tunables t = current();
    send_json(res, 200,
              session_json(store.create_session(issued->user_id, *device_id, t.access_ms,
                                                t.refresh_ms, now)));
  }

  void refresh(const httplib::Request& req, httplib::Response& res) {
    const auto body = read_json(req, res);
    if (!body) return;
    const auto token = string_member(*body, "refreshToken");
    if (!token || token->empty()) {
      send_error(res, 400, "invalid_request", "refreshToken must be a string");
      return;
    }
    const Tunables t = current();
    const auto session = store.rotate(*token, t.access_ms, t.refresh_ms, now_ms());
    if (!session) {
      send_error(res, 401, "invalid_refresh_token",
                 "the refresh token is unknown, used, expired or revoked");
      return;
    }
    send_json(res, 200, session_json(*session));
  }

  void logout(const httplib::Request& req, httplib::Response& res) {
    const auto caller = authorize(req, res);
    if (!caller) return;
    store.revoke_session(caller->session_id);
    res.status = 204;
  }

  void list_notebooks(const httplib::Request& req, httplib::Response& res) {
    const auto caller = authorize(req, res);
    if (!caller) return;
    json list = json::array();
    for (const auto& notebook : store.notebooks(caller->user_id))
      list.push_back(notebook_json(notebook));
    if (current().notebooks_shape == NotebooksShape::items)
      send_json(res, 200, json{{"items", std::move(list)}});
    else
      send_json(res, 200, list);
  }

  static json job_json(const Job& job) {
    std::string status = "done";
    if (job.polls < job.polls_needed)
      status = job.polls == 0 ? "queued" : "running";
    else if (job.fails)
      status = "failed";
    json out{{"id", job.id},
             {"status", status},
             {"notebookId", job.notebook_id},
             {"words", json::parse(job.words, nullptr, false)}};
    out["cards"] = status == "done" ? json::parse(job.cards, nullptr, false) : json::array();
    if (status == "failed")
      out["error"] = {{"code", "generation_failed"}, {"message", "the card generator gave up"}};
    return out;
  }

  void start_cards(const httplib::Request& req, httplib::Response& res) {
    const auto caller = authorize(req, res);
    if (!caller) return;
    const auto body = read_json(req, res);
    if (!body) return;
    idempotent(req, res, *caller, *body, [&] {
      const auto notebook_id = string_member(*body, "notebookId");
      if (!notebook_id) {
        send_error(res, 400, "invalid_request", "notebookId must be a string");
        return;
      }
      const auto words_it = body->find("words");
      if (words_it == body->end() || !words_it->is_array() || words_it->empty() ||
          words_it->size() > most_card_words) {
        send_error(res, 400, "invalid_request", "words must be an array of 1 to 10 strings");
        return;
      }
      for (const auto& word : *words_it) {
        const auto length =
            word.is_string() ? code_point_count(word.get<std::string>()) : std::nullopt;
        if (!length || trim_blank(word.get<std::string>()).empty() || *length > longest_headword) {
          send_error(res, 400, "invalid_request",
                     "each word must be a non-blank string of at most 200 characters");
          return;
        }
      }
      std::optional<std::string> hint;
      if (const auto hint_it = body->find("hint"); hint_it != body->end() && !hint_it->is_null()) {
        const auto length =
            hint_it->is_string() ? code_point_count(hint_it->get<std::string>()) : std::nullopt;
        if (!length || *length > longest_hint) {
          send_error(res, 400, "invalid_request",
                     "hint must be a string of at most 2000 characters");
          return;
        }
        hint = hint_it->get<std::string>();
      }
      const auto notebook = store.notebook(caller->user_id, *notebook_id);
      if (!notebook) {
        send_error(res, 404, "notebook_not_found", "no such notebook");
        return;
      }
      const bool english = lower_ascii(notebook->target_lang).starts_with("en");
      json cards = json::array();
      for (const auto& word : *words_it) {
        const std::string text = word.get<std::string>();
        cards.push_back(english && wordnet ? wordnet->card(text) : empty_card(trim_blank(text)));
      }
      const Tunables t = current();
      const std::int64_t now = now_ms();
      Job job{new_id(now), *notebook_id, dump(*words_it), hint,
              0,           t.job_polls,  t.jobs_fail,     dump(cards)};
      store.add_job(caller->user_id, job, now);
      send_json(res, t.job_polls == 0 ? 200 : 202, job_json(job));
    });
  }

  void poll_job(const httplib::Request& req, httplib::Response& res, const std::string& job_id) {
    const auto caller = authorize(req, res);
    if (!caller) return;
    const auto job = store.poll_job(caller->user_id, job_id);
    if (!job) {
      send_error(res, 404, "job_not_found", "no such job");
      return;
    }
    send_json(res, 200, job_json(*job));
  }

  void add_words(const httplib::Request& req, httplib::Response& res,
                 const std::string& notebook_id) {
    const auto caller = authorize(req, res);
    if (!caller) return;
    if (req.body.empty()) {
      send_error(res, 400, "invalid_json", "the request body must be a JSON object");
      return;
    }
    // Ordered, so the word objects are kept with their members in the order they came.
    const auto body = nlohmann::ordered_json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
      send_error(res, 400, body.is_discarded() ? "invalid_json" : "invalid_request",
                 "the request body must be a JSON object");
      return;
    }
    const json comparable = json::parse(req.body, nullptr, false);
    idempotent(req, res, *caller, comparable, [&] {
      if (!store.notebook(caller->user_id, notebook_id)) {
        send_error(res, 404, "notebook_not_found", "no such notebook");
        return;
      }
      const auto items = body.find("items");
      if (items == body.end() || !items->is_array() || items->empty() ||
          items->size() > most_words_per_request) {
        send_error(res, 400, "invalid_request", "items must be an array of 1 to 50 word objects");
        return;
      }
      std::vector<Store::NewWord> words;
      for (const auto& item : *items) {
        const auto headword = item.is_object() ? item.find("headword") : item.end();
        if (!item.is_object() || headword == item.end() || !headword->is_string()) {
          send_error(res, 400, "invalid_word", "each word needs a string headword");
          return;
        }
        const std::string trimmed = trim_blank(headword->get<std::string>());
        const auto length = code_point_count(trimmed);
        if (trimmed.empty() || !length || *length > longest_headword) {
          send_error(res, 400, "invalid_word",
                     "headword must be 1 to 200 characters after trimming");
          return;
        }
        if (const auto memo = item.find("memo"); memo != item.end()) {
          const auto memo_length =
              memo->is_string() ? code_point_count(memo->get<std::string>()) : std::nullopt;
          if (!memo_length || *memo_length > longest_memo) {
            send_error(res, 400, "invalid_word", "memo must be a string of at most 500 characters");
            return;
          }
        }
        std::string key = fold_case(trimmed);
        for (const auto& earlier : words) {
          if (earlier.headword_key == key) {
            send_error(res, 409, "duplicate_headword",
                       "the same headword appears twice in this request");
            return;
          }
        }
        words.push_back(
            {trimmed, std::move(key),
             item.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)});
      }
      const std::int64_t now = now_ms();
      const auto ids = store.add_words(caller->user_id, notebook_id, words, now);
      if (!ids) {
        send_error(res, 409, "duplicate_headword", "this notebook already has that headword");
        return;
      }
      json answer = json::array();
      for (std::size_t i = 0; i < ids->size(); ++i) {
        answer.push_back({{"id", (*ids)[i]},
                          {"headword", words[i].headword},
                          {"notebookId", notebook_id},
                          {"createdAt", now}});
      }
      send_json(res, 201, answer);
    });
  }

  // ---- web app ----

  void connect_page(const httplib::Request& req, httplib::Response& res) {
    const auto parsed = read_connect_request(req);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
      send_html(
          res, 400,
          html::page(
              "Sign-in link not valid",
              "<h1>This sign-in link is not valid</h1><p>" + html::escape(*problem) +
                  "</p><p class=\"dim\">Start the sign-in again from the Skrivo desktop app.</p>"));
      return;
    }
    const auto& request = std::get<ConnectRequest>(parsed);
    const std::string automatic = req.has_param("auto") ? req.get_param_value("auto") : "";
    if (automatic == "allow" || (automatic.empty() && current().auto_allow)) {
      approve(request, res);
      return;
    }
    if (automatic == "deny") {
      deny(request, res);
      return;
    }
    const auto user = store.user(demo_user_id).value_or(User{});
    const std::string port = request.redirect_uri.substr(
        std::string("http://127.0.0.1:").size(), request.redirect_uri.size() -
                                                     std::string("http://127.0.0.1:").size() -
                                                     std::string("/callback").size());
    std::string fields =
        hidden("redirect_uri", request.redirect_uri) + hidden("state", request.state) +
        hidden("code_challenge", request.challenge) + hidden("code_challenge_method", "S256");
    const std::string agent = req.get_header_value("User-Agent");
    std::string body =
        "<h1>Connect Skrivo desktop?</h1><div class=\"card\"><p>Signed in as <strong>" +
        html::escape(user.display_name) + "</strong> <span class=\"dim\">(" +
        html::escape(user.email) +
        ")</span></p><p>The Skrivo desktop app on this computer asks to use your account. It is "
        "waiting at <code>" +
        html::escape(request.redirect_uri) + "</code> (port " + html::escape(port) + ").</p>";
    if (!agent.empty()) body += "<p class=\"dim\">Browser: " + html::escape(agent) + "</p>";
    body +=
        "<p>It will be able to look up words and add them to your notebooks.</p>"
        "<form method=\"post\" action=\"/connect-desktop\" style=\"display:inline\">" +
        fields +
        "<input type=\"hidden\" name=\"decision\" value=\"allow\"><button class=\"primary\" "
        "type=\"submit\">Allow</button></form>"
        "<form method=\"post\" action=\"/connect-desktop\" style=\"display:inline\">" +
        fields +
        "<input type=\"hidden\" name=\"decision\" value=\"deny\"><button "
        "type=\"submit\">Deny</button></form></div>";
    send_html(res, 200, html::page("Connect Skrivo desktop", body));
  }

  void connect_decision(const httplib::Request& req, httplib::Response& res) {
    const auto parsed = read_connect_request(req);
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
      send_html(res, 400,
                html::page("Sign-in link not valid", "<h1>This sign-in link is not valid</h1><p>" +
                                                         html::escape(*problem) + "</p>"));
      return;
    }
    const std::string decision = req.has_param("decision") ? req.get_param_value("decision") : "";
    if (decision == "allow")
      approve(std::get<ConnectRequest>(parsed), res);
    else if (decision == "deny")
      deny(std::get<ConnectRequest>(parsed), res);
    else
      send_html(res, 400, html::page("Choose Allow or Deny", "<h1>Choose Allow or Deny</h1>"));
  }

  void approve(const ConnectRequest& request, httplib::Response& res) {
    const std::string code = new_token("");
    store.add_code(code, AuthCode{demo_user_id, request.redirect_uri, request.challenge,
                                  now_ms() + current().code_ms, false});
    redirect(res, request.redirect_uri + "?code=" + httplib::detail::encode_query_param(code) +
                      "&state=" + httplib::detail::encode_query_param(request.state));
  }

  static void deny(const ConnectRequest& request, httplib::Response& res) {
    redirect(res, request.redirect_uri + "?error=access_denied&state=" +
                      httplib::detail::encode_query_param(request.state));
  }

  static void redirect(httplib::Response& res, const std::string& location) {
    res.status = 302;
    res.set_header("Location", location);
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
  }

  static std::string first_meaning(const std::string& body) {
    const json word = json::parse(body, nullptr, false);
    if (!word.is_object() || !word.contains("meanings") || !word["meanings"].is_array() ||
        word["meanings"].empty()) {
      return {};
    }
    const json& meaning = word["meanings"][0];
    return meaning.is_object() ? string_member(meaning, "meaning").value_or("") : "";
  }

  void home_page(const httplib::Request&, httplib::Response& res) {
    const auto user = store.user(demo_user_id).value_or(User{});
    std::string body = "<h1>Your notebooks</h1><p class=\"dim\">Signed in as " +
                       html::escape(user.display_name) + " (" + html::escape(user.email) + ")</p>";
    for (const auto& notebook : store.notebooks(demo_user_id)) {
      body += "<h2>" + html::escape(notebook.title) + "</h2><p class=\"dim\">" +
              html::escape(notebook.target_lang) + (notebook.is_default ? " · default" : "") +
              " · " + std::to_string(notebook.word_count) +
              (notebook.word_count == 1 ? " word" : " words") + "</p>";
      const auto words = store.words(notebook.id);
      if (words.empty()) {
        body += "<p class=\"dim\">No words yet.</p>";
        continue;
      }
      body += "<ul>";
      for (const auto& word : words) {
        body += "<li><a href=\"/words/" + html::escape(word.id) + "\">" +
                html::escape(word.headword) + "</a>";
        const std::string meaning = first_meaning(word.body);
        if (!meaning.empty()) body += " <span class=\"dim\">— " + html::escape(meaning) + "</span>";
        body += "</li>";
      }
      body += "</ul>";
    }
    send_html(res, 200, html::page("Notebooks", body));
  }

  void word_page(const httplib::Request&, httplib::Response& res, const std::string& word_id) {
    const auto word = store.word(demo_user_id, word_id);
    if (!word) {
      send_html(
          res, 404,
          html::page("Word not found",
                     "<h1>Word not found</h1><p><a href=\"/\">Back to your notebooks</a></p>"));
      return;
    }
    const json data = json::parse(word->body, nullptr, false);
    const auto notebook = store.notebook(demo_user_id, word->notebook_id);
    std::string body =
        "<p><a href=\"/\">← Notebooks</a></p><h1>" + html::escape(word->headword) + "</h1>";
    std::vector<std::string> meta;
    if (notebook) meta.push_back(notebook->title);
    for (const char* key : {"pos", "pronunciation", "category", "source"}) {
      if (const auto value = data.is_object() ? string_member(data, key) : std::nullopt;
          value && !value->empty()) {
        meta.push_back(*value);
      }
    }
    if (!meta.empty()) {
      std::string line;
      for (const auto& piece : meta) line += (line.empty() ? "" : " · ") + html::escape(piece);
      body += "<p class=\"dim\">" + line + "</p>";
    }
    if (data.is_object() && data.contains("meanings") && data["meanings"].is_array() &&
        !data["meanings"].empty()) {
      body += "<ol>";
      for (const auto& meaning : data["meanings"]) {
        if (!meaning.is_object()) continue;
        body += "<li><strong>" + html::escape(string_member(meaning, "meaning").value_or("")) +
                "</strong>";
        if (const auto gloss = string_member(meaning, "gloss"))
          body += " <span class=\"dim\">" + html::escape(*gloss) + "</span>";
        if (meaning.contains("examples") && meaning["examples"].is_array()) {
          for (const auto& example : meaning["examples"]) {
            if (!example.is_object()) continue;
            const auto sentence = string_member(example, "sentence");
            if (!sentence) continue;
            body += "<blockquote>“" + html::escape(*sentence) + "”";
            if (const auto translation = string_member(example, "translation")) {
              body += " <span class=\"dim\">" + html::escape(*translation) + "</span>";
            }
            body += "</blockquote>";
          }
        }
        body += "</li>";
      }
      body += "</ol>";
    } else {
      body += "<p class=\"dim\">No meanings yet.</p>";
    }
    if (const auto memo = data.is_object() ? string_member(data, "memo") : std::nullopt;
        memo && !memo->empty()) {
      body += "<h2>Memo</h2><p>" + html::escape(*memo) + "</p>";
    }
    send_html(res, 200, html::page(word->headword, body));
  }

  // ---- test control ----

  void handle_control(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    const std::string& method = req.method;
    if (path == "/__test/faults") {
      if (method == "GET") return send_json(res, 200, faults.list());
      if (method == "DELETE") {
        faults.clear();
        return send_json(res, 200, json::array());
      }
      if (method == "POST") {
        const auto body = read_json(req, res);
        if (!body) return;
        auto rule = parse_fault(*body);
        if (const auto* problem = std::get_if<std::string>(&rule))
          return send_error(res, 400, "invalid_fault", *problem);
        auto& fault = std::get<FaultRule>(rule);
        fault.id = faults.add(fault);
        return send_json(res, 201, to_json(fault));
      }
    } else if (path == "/__test/requests") {
      if (method == "GET") return send_json(res, 200, log.list());
      if (method == "DELETE") {
        log.clear();
        return send_json(res, 200, json::array());
      }
    } else if (path == "/__test/config") {
      if (method == "GET") return send_json(res, 200, tunables_json(current()));
      if (method == "POST") return configure(req, res);
    } else if (path == "/__test/reset") {
      if (method == "POST") {
        faults.clear();
        log.clear();
        {
          std::lock_guard lock(tunables_mutex);
          tunables = tunables_from(options);
        }
        store.wipe_and_seed(now_ms());
        return send_json(res, 200, json{{"reset", true}});
      }
    } else if (path == "/__test/session") {
      if (method == "POST") return mint_session(req, res);
    } else {
      return send_error(res, 404, "not_found", "no such control path");
    }
    send_error(res, 405, "method_not_allowed", "this control path does not take " + method);
  }

  void configure(const httplib::Request& req, httplib::Response& res) {
    const auto body = read_json(req, res);
    if (!body) return;
    Tunables next = current();
    const auto seconds = [&](const char* key, std::int64_t& target_ms) -> bool {
      if (!body->contains(key)) return true;
      const json& value = (*body)[key];
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
          value.get<std::int64_t>() > 315360000) {
        send_error(res, 400, "invalid_config",
                   std::string(key) + " must be a whole number of seconds");
        return false;
      }
      target_ms = value.get<std::int64_t>() * 1000;
      return true;
    };
    for (const auto& [key, value] : body->items()) {
      static const std::vector<std::string> known = {
          "accessTokenSeconds", "refreshTokenSeconds", "codeSeconds", "jobPolls",
          "jobOutcome",         "notebooksShape",      "autoAllow"};
      if (std::find(known.begin(), known.end(), key) == known.end()) {
        return send_error(res, 400, "invalid_config", "unknown setting " + key);
      }
    }
    if (!seconds("accessTokenSeconds", next.access_ms) ||
        !seconds("refreshTokenSeconds", next.refresh_ms) || !seconds("codeSeconds", next.code_ms)) {
      return;
    }
    if (body->contains("jobPolls")) {
      const json& value = (*body)["jobPolls"];
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
          value.get<std::int64_t>() > 1000) {
        return send_error(res, 400, "invalid_config",
                          "jobPolls must be a whole number from 0 to 1000");
      }
      next.job_polls = value.get<std::int64_t>();
    }
    if (body->contains("jobOutcome")) {
      const auto outcome = string_member(*body, "jobOutcome");
      if (!outcome || (*outcome != "done" && *outcome != "failed")) {
        return send_error(res, 400, "invalid_config", "jobOutcome must be done or failed");
      }
      next.jobs_fail = *outcome == "failed";
    }
    if (body->contains("notebooksShape")) {
      const auto shape = string_member(*body, "notebooksShape");
      if (!shape || (*shape != "array" && *shape != "items")) {
        return send_error(res, 400, "invalid_config", "notebooksShape must be array or items");
      }
      next.notebooks_shape = *shape == "items" ? NotebooksShape::items : NotebooksShape::array;
    }
    if (body->contains("autoAllow")) {
      if (!(*body)["autoAllow"].is_boolean())
        return send_error(res, 400, "invalid_config", "autoAllow must be a boolean");
      next.auto_allow = (*body)["autoAllow"].get<bool>();
    }
    {
      std::lock_guard lock(tunables_mutex);
      tunables = next;
    }
    send_json(res, 200, tunables_json(next));
  }

  void mint_session(const httplib::Request& req, httplib::Response& res) {
    json body = json::object();
    if (!req.body.empty()) {
      const auto parsed = read_json(req, res);
      if (!parsed) return;
      body = *parsed;
    }
    Tunables t = current();
    if (body.contains("accessTokenSeconds")) {
      const json& value = body["accessTokenSeconds"];
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
          value.get<std::int64_t>() > 315360000) {
        return send_error(res, 400, "invalid_request",
                          "accessTokenSeconds must be a whole number of seconds");
      }
      t.access_ms = value.get<std::int64_t>() * 1000;
    }
    const std::string device = string_member(body, "deviceId").value_or("test-device");
    const std::int64_t now = now_ms();
    store.record_device(demo_user_id, "desktop", device, "Test", "0.0.0", now);
    send_json(
        res, 201,
        session_json(store.create_session(demo_user_id, device, t.access_ms, t.refresh_ms, now)));
  }
};

Service::Service(const Options& options) : impl_(std::make_unique<Impl>(options)) {}

Service::~Service() {
  stop();
}

int Service::bind(int port) {
  if (port == 0) return impl_->server.bind_to_any_port("127.0.0.1");
  return impl_->server.bind_to_port("127.0.0.1", port) ? port : -1;
}

void Service::run() {
  impl_->server.listen_after_bind();
}

void Service::stop() {
  if (impl_) impl_->server.stop();
}

bool Service::running() const {
  return impl_->server.is_running();
}

bool Service::has_dictionary() const {
  return impl_->wordnet != nullptr;
}

}  // namespace devservice
