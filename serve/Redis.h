// A thin owner of a hiredis connection: the URL, the handshake (AUTH,
// SELECT), commands one at a time or pipelined, and a subscriber's wait for
// pushed messages with a timeout.
//
// Every fault of the connection itself (refused, closed, timed out) is
// raised as Disconnected, so that the service can tell it from an error
// reply of a command (which comes back as a Reply of type error).
//
//   Redis redis(parseRedisUrl("redis://user:pass@127.0.0.1:6379/0"));
//   Reply r = redis.command({"GET", "vnagent:in:config"});
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace vnagent::serve {

// "redis://[user[:password]@]host[:port][/db]"; a password given with
// VNAGENT_REDIS_PASSWORD (see passwordFromEnvironment) stands when the URL
// has none.
struct RedisUrl {
  std::string host = "127.0.0.1";
  int port = 6379;
  std::string user;
  std::string password;
  int db = 0;

  // The URL without its password, for messages.
  std::string text() const;
};

// Raises std::invalid_argument with the reason.
RedisUrl parseRedisUrl(std::string const& url);
// Fills the password from VNAGENT_REDIS_PASSWORD when the URL has none.
void passwordFromEnvironment(RedisUrl& url);

class Disconnected : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One reply, owned; the tree of a hiredis reply read through a few helpers.
class Reply {
 public:
  Reply() = default;
  explicit Reply(redisReply* r);

  bool isNil() const;
  bool isError() const;
  bool isString() const;  // a bulk or status string
  bool isArray() const;
  std::string str() const;  // bulk, status or error text
  long long integer() const;
  std::size_t size() const;  // elements of an array
  Reply const& operator[](std::size_t i) const;

 private:
  Reply(std::shared_ptr<redisReply> owner, redisReply* r);

  std::shared_ptr<redisReply> owner_;
  redisReply* r_ = nullptr;
  std::vector<Reply> children_;
};

class Redis {
 public:
  // Connects, authenticates and selects the database; raises Disconnected
  // (with the reason, the URL named without its password).
  explicit Redis(RedisUrl const& url);
  ~Redis();
  Redis(Redis const&) = delete;
  Redis& operator=(Redis const&) = delete;

  // Sends one command and waits for its reply.
  Reply command(std::vector<std::string> const& args);
  // Pipelining: queue commands, then take their replies in order.
  void append(std::vector<std::string> const& args);
  Reply reply();
  // Sends what append queued and takes every reply; the first error reply,
  // if any, is returned.
  std::optional<std::string> flush();

  // A subscriber's wait: the next pushed message, or nullopt when none came
  // within `timeoutMs`.
  std::optional<Reply> next(int timeoutMs);

 private:
  redisContext* c_ = nullptr;
  std::size_t pending_ = 0;
  std::string where_;
};

}  // namespace vnagent::serve
